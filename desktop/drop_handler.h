// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace vexalon {

class VexalonWindow;

// The files of one drop, sorted by kind: at most one parameter file (a name
// ending in VXN) and one palette file (ending in MAP or PAL), in any letter
// case. Anything else leaves both empty and says why in `Refusal`.
struct DroppedFiles {
  QString ValuesPath;
  QString PalettePath;
  QString Refusal;
};

// `paths` are local file paths; an empty one stands for a dropped item that is
// not a local file.
DroppedFiles SortDroppedFiles(const QStringList& paths);

// Opens the files dropped on the main window, once the drop has ended: the
// parameter file as "Load Values" loads it (a calculation running at the drop
// starts over with it), the palette file as "Load Palette" loads it. A refused drop is
// reported and changes nothing.
class DropHandler : public QObject {
 public:
  explicit DropHandler(VexalonWindow& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Open(const DroppedFiles& files, bool wasCalculating);

  VexalonWindow& window_;
};

}  // namespace vexalon
