#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vexalon {

// The file dialog of the palette and parameter commands, with the given filter
// texts ("Vexalon data (*.VXN)"), whose patterns match names in either letter
// case. Opening accepts only an existing file; saving asks before it replaces
// one. Returns the full path, or an empty text when the user cancelled.
QString AskForFile(QWidget* owner, bool save, const QStringList& filters);

}  // namespace vexalon
