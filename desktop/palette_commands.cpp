// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/command_ids.h"
#include "desktop/file_dialogs.h"
#include "desktop/help_window.h"
#include "desktop/main_window.h"
#include "dialogs/color_editor_dialog.h"
#include "image/color_settings.h"
#include "image/palette_file.h"

namespace vexalon {

namespace {

QStringList PaletteFilters() {
  return {QStringLiteral("Fractint Palette (*.MAP)"), QStringLiteral("PaintShop Palette (*.PAL)")};
}

}  // namespace

// Recolours only: the pixels (or the smooth picture's samples) stay, and a
// running calculation goes on drawing its indices, which show in the new colours.
void VexalonWindow::CmEditPalette() {
  EditPaletteDialog dialog(this, ColorSettings);
  dialog.OnHelp = [&dialog] { ShowHelpContext(kColorEditorHelpContext, &dialog); };
  dialog.setWindowModality(Qt::WindowModal);  // the help window stays usable
  if (RunDialog(dialog) != QDialog::Accepted) return;
  BuildGradient(*Image, ColorSettings);
  ColoursChanged();
}

void VexalonWindow::CmLoadPalette() {
  const QString path = ChooseFileToOpen(PaletteFilters());
  if (!path.isEmpty()) LoadPaletteFrom(path);
}

// The layout follows the file's name; ColorSettings stays, so the colour
// editor's next OK brings the gradient back.
void VexalonWindow::LoadPaletteFrom(const QString& path) {
  ColorTable table = Image->Table();
  const IoResult result = LoadPaletteFile(SystemPath(path), table);
  if (!result) {
    ShowError(FailureText(result) + QStringLiteral("\nThe colours stay as they were."));
    return;
  }
  Image->SetTable(table);
  ColoursChanged();
}

void VexalonWindow::CmSavePalette() {
  const QString path = ChooseFileToSave(PaletteFilters());
  if (path.isEmpty()) return;
  const IoResult result = SavePaletteFile(SystemPath(path), Image->Table());
  if (!result) ShowError(FailureText(result) + QStringLiteral("\nThe palette was not saved."));
}

}  // namespace vexalon
