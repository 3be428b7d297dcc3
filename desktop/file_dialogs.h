// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "common/io_result.h"

class QFileDialog;
class QWidget;

namespace vexalon {

// Sets up the file dialog of the palette and parameter commands with the given
// filter texts ("Vexalon data (*.VXN)"), shown exactly so, whose patterns match
// names in either letter case. Opening accepts only an existing file; saving
// takes new names too and asks before it replaces a file. No extension is added
// to a typed name.
// It opens in `folder` unless that is empty.
void SetUpFileDialog(QFileDialog& dialog, bool save, const QStringList& filters,
                     const QString& folder = QString());

// Runs such a dialog. Returns the full path, or an empty text when the user
// cancelled.
QString AskForFile(QWidget* owner, bool save, const QStringList& filters,
                   const QString& folder = QString());

// A file chosen to save under, and the index of the filter in force when it
// was chosen.
struct ChosenFile {
  QString Path;  // empty when the user cancelled
  int Filter = 0;
};

// Runs a save dialog whose filters are of the form "PNG picture (*.png)": a
// name typed without an ending gets the ending of the filter in force.
ChosenFile AskForFileToSaveAs(QWidget* owner, const QStringList& filters,
                              const QString& folder = QString());

// The ending of a filter's first pattern: "png" for "PNG picture (*.png)".
QString FilterSuffix(const QString& filter);

// A path from the dialog as the file functions take it, and their message for
// the user.
std::string SystemPath(const QString& path);
QString FailureText(const IoResult& result);

}  // namespace vexalon
