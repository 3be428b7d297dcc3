// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/drop_handler.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "desktop/command_line.h"
#include "desktop/file_dialogs.h"
#include "desktop/main_window.h"

namespace vexalon {

namespace {

const QString kNothingLoaded = QStringLiteral("\nNothing was loaded.");

QString Quoted(const QString& path) {
  return QStringLiteral("\"") + QDir::toNativeSeparators(path) + QStringLiteral("\"");
}

bool IsValuesFileName(const QString& path) {
  return path.endsWith(u"VXN", Qt::CaseInsensitive);
}

// Puts the file in its slot; a second file of the same kind refuses the drop.
bool Take(const QString& path, QString& slot, const char* kind, DroppedFiles& files) {
  if (!slot.isEmpty()) {
    files.Refusal = QStringLiteral("Only one %1 file can be opened at a time: %2 and %3.")
                        .arg(QString::fromLatin1(kind), Quoted(slot), Quoted(path)) +
                    kNothingLoaded;
    return false;
  }
  slot = path;
  return true;
}

QStringList LocalPaths(const QMimeData& data) {
  QStringList paths;
  for (const QUrl& url : data.urls()) paths << (url.isLocalFile() ? url.toLocalFile() : QString());
  return paths;
}

}  // namespace

DroppedFiles SortDroppedFiles(const QStringList& paths) {
  DroppedFiles files;
  bool ok = true;
  for (const QString& path : paths) {
    if (path.isEmpty()) {
      files.Refusal = QStringLiteral("Only files on this computer can be opened.") + kNothingLoaded;
      ok = false;
    } else if (IsValuesFileName(path)) {
      ok = Take(path, files.ValuesPath, "parameter", files);
    } else if (IsPaletteFileName(SystemPath(path))) {
      ok = Take(path, files.PalettePath, "palette", files);
    } else {
      files.Refusal = Quoted(path) +
                      QStringLiteral(
                          " is neither a parameter file (*.VXN) nor a palette file "
                          "(*.MAP, *.PAL).") +
                      kNothingLoaded;
      ok = false;
    }
    if (!ok) return {QString(), QString(), files.Refusal};
  }
  return files;
}

DropHandler::DropHandler(VexalonWindow& window) : QObject(&window), window_(window) {
  window.installEventFilter(this);
}

bool DropHandler::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return false;
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    auto* drag = static_cast<QDragMoveEvent*>(event);
    if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
    return true;
  }
  if (event->type() != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  if (!drop->mimeData()->hasUrls()) return true;
  drop->acceptProposedAction();
  // Opened after the drop has ended, so that the program the files came from
  // is not kept waiting by a message or a dialog.
  const DroppedFiles files = SortDroppedFiles(LocalPaths(*drop->mimeData()));
  // A calculation running at the drop starts over even if it ends before the files are opened.
  const bool wasCalculating = window_.Control.Calculating;
  QTimer::singleShot(0, this, [this, files, wasCalculating] { Open(files, wasCalculating); });
  return true;
}

void DropHandler::Open(const DroppedFiles& files, bool wasCalculating) {
  if (!files.Refusal.isEmpty()) {
    window_.ShowError(files.Refusal);
    return;
  }
  if (!files.ValuesPath.isEmpty()) window_.LoadValuesFrom(files.ValuesPath, wasCalculating);
  if (!files.PalettePath.isEmpty()) window_.LoadPaletteFrom(files.PalettePath);
}

}  // namespace vexalon
