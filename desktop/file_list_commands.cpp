// SPDX-License-Identifier: GPL-3.0-or-later
// System > Recent Files and System > Examples.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "desktop/animation_dialog.h"
#include "desktop/command_ids.h"
#include "desktop/examples_folder.h"
#include "desktop/main_window.h"
#include "resources/menu_resource.h"

namespace vexalon {

QString ExamplesFolder() {
  const QString inData = QStringLiteral("vexalon/examples");
  QStringList candidates{
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/") + inData)};
  for (const QString& data :
       QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    candidates << QDir(data).filePath(inData);
  }
  for (const QString& folder : candidates) {
    if (QFileInfo(folder).isDir()) return QDir::cleanPath(folder);
  }
  return QString();
}

void VexalonWindow::CmRecentFile(int place) {
  if (place < 0 || place >= recent_.Paths().size()) return;
  const QString path = recent_.Paths()[place];
  if (!QFileInfo::exists(path)) {
    recent_.Remove(path);
    settings_->RecentPaths = recent_.Paths();
    ShowError(QStringLiteral("The file %1 is no longer there, so it is taken off the recent "
                             "files.\nThe parameters stay as they were.")
                  .arg(QDir::toNativeSeparators(path)));
    return;
  }
  LoadValuesFrom(path);
}

// An example shows at once: its values are loaded and calculated; a keys folder opens in the
// Animation dialog.
void VexalonWindow::CmExample(int id) {
  const MenuEntry* entry = FindMenuItem(kMainMenuResource, id);
  if (!entry || !entry->Data) return;
  const QString folder = ExamplesFolder();
  if (folder.isEmpty()) {
    ShowError(
        QStringLiteral("The examples cannot be found: there is no folder "
                       "share/vexalon/examples beside the program or in the system's data "
                       "folders."));
    return;
  }
  const QString data = QString::fromUtf8(entry->Data);
  const QString path = QDir(folder).filePath(data);
  if (data.endsWith(QLatin1Char('/'))) {
    CmAnimation();
    animation_->OpenKeysFrom(QDir::cleanPath(path));
    return;
  }
  if (ReadValuesFile(path, false) && !Control.Calculating) CmCalculate();
}

}  // namespace vexalon
