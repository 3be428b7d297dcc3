// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>

#include "desktop/file_dialogs.h"
#include "desktop/main_window.h"
#include "params/parameter_file.h"

namespace vexalon {

namespace {

QStringList ValueFilters() {
  return {QStringLiteral("Vexalon data (*.VXN)")};
}

QString FileCaption(const QString& path) {
  return QStringLiteral("Vexalon - ") + QDir::toNativeSeparators(path);
}

}  // namespace

// Writes FractalParameters, which a running calculation does not change, with the Lighting
// that came with them.
void VexalonWindow::CmSaveValues() {
  const QString path = ChooseFileToSave(ValueFilters());
  if (path.isEmpty()) return;
  const IoResult result = SaveParameterFile(SystemPath(path), CurrentScene());
  if (!result) {
    ShowError(FailureText(result) + QStringLiteral("\nThe parameters were not saved."));
    return;
  }
  setWindowTitle(FileCaption(path));
  RememberRecentFile(path);
}

void VexalonWindow::CmLoadValues() {
  const bool wasCalculating = Control.Calculating;  // it may end while the dialog is open
  const QString path = ChooseFileToOpen(ValueFilters());
  if (!path.isEmpty()) LoadValuesFrom(path, wasCalculating);
}

// A file that cannot be read changes nothing; a readable one replaces the
// parameters and starts a running calculation over with them.
void VexalonWindow::LoadValuesFrom(const QString& path, bool wasCalculating) {
  if (ReadValuesFile(path, wasCalculating)) RememberRecentFile(path);
}

bool VexalonWindow::ReadValuesFile(const QString& path, bool wasCalculating) {
  SceneRecord loaded = CurrentScene();
  const IoResult result = LoadParameterFile(SystemPath(path), loaded);
  if (!result) {
    ShowError(FailureText(result) + QStringLiteral("\nThe parameters stay as they were."));
    return false;
  }
  const SceneRecord before = CurrentScene();
  Control.FractalParameters = loaded.Fractal;
  Lighting = loaded.Lighting;
  LightingChanged();
  setWindowTitle(FileCaption(path));
  Control.UpdateWorkParameters();
  RecordStep(before);
  RestartIfCalculating(wasCalculating);
  return true;
}

}  // namespace vexalon
