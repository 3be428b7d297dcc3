// SPDX-License-Identifier: GPL-3.0-or-later
// What the window keeps between runs, the keys of its standard commands and the folders its file
// dialogs open in.

#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>

#include "desktop/animation_dialog.h"
#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "desktop/menu_builder.h"

namespace vexalon {

namespace {

struct CommandKey {
  int Command;
  QKeySequence::StandardKey Key;
};
// The desktop's usual keys on the menu's own items; their texts stay as they are.
const CommandKey kCommandKeys[] = {
    {kCmLoadValues, QKeySequence::Open},
    {kCmSaveValues, QKeySequence::Save},
    {kCmCopyToClipboard, QKeySequence::Copy},
};

// The kind of file a dialog is for, by its first filter's ending: "VXN", "MAP", "PNG".
QString DialogKind(const QStringList& filters) {
  return FilterSuffix(filters.value(0)).toUpper();
}

}  // namespace

void VexalonWindow::SetUpShortcuts() {
  for (const CommandKey& key : kCommandKeys) {
    if (QAction* action = menu_->Action(key.Command)) action->setShortcuts(key.Key);
  }
  // Esc only stops: it never starts a calculation.
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(stop, &QShortcut::activated, this, [this] {
    if (Control.Calculating) CmCalculate();
  });
  UpdateShortcutItems();
}

void VexalonWindow::UpdateShortcutItems() {
  const EnablerState state = CurrentEnablerState();
  for (const CommandKey& key : kCommandKeys) {
    const CommandAppearance look = EnableCommand(key.Command, state);
    if (QAction* action = menu_->Action(key.Command); action && look.HasEnabler) {
      action->setEnabled(look.Enabled);
    }
  }
}

QString VexalonWindow::AskForFileInItsFolder(bool save, const QStringList& filters) {
  const QString kind = DialogKind(filters);
  const QString path = AskForFile(this, save, filters, settings_->Folder(kind));
  if (!path.isEmpty()) settings_->SetFolder(kind, QFileInfo(path).absolutePath());
  return path;
}

ChosenFile VexalonWindow::AskForPictureInItsFolder(const QStringList& filters) {
  const QString kind = DialogKind(filters);
  const ChosenFile chosen = AskForFileToSaveAs(this, filters, settings_->Folder(kind));
  if (!chosen.Path.isEmpty()) settings_->SetFolder(kind, QFileInfo(chosen.Path).absolutePath());
  return chosen;
}

void VexalonWindow::RememberRecentFile(const QString& path) {
  recent_.Add(path);
  settings_->RecentPaths = recent_.Paths();
}

void VexalonWindow::UseSettings(std::unique_ptr<WindowSettings> settings) {
  settings_ = std::move(settings);
  recent_.Assign(settings_->RecentPaths);
  // The image keeps its first size; only the number of its samples is the kept one.
  if (settings_->Smoothing != Smoothing) CmSmoothing(settings_->Smoothing);
  CmDisplayScale(settings_->DisplayScale);
}

bool VexalonWindow::RestoreGeometry() {
  if (settings_->Geometry.isEmpty()) return false;
  if (restoreGeometry(settings_->Geometry)) return true;
  settings_->Note(QStringLiteral("The window's place kept in %1 is not usable; the window opens "
                                 "maximised.")
                      .arg(settings_->Path()));
  return false;
}

void VexalonWindow::RememberSettings() {
  settings_->Geometry = saveGeometry();
  settings_->Smoothing = Smoothing;
  settings_->DisplayScale = displayScale_;
  settings_->RecentPaths = recent_.Paths();
  if (animation_) settings_->Animation = animation_->Fields();
  settings_->Save();
}

}  // namespace vexalon
