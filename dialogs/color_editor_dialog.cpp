// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/color_editor_dialog.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstring>

#include "dialogkit/character_filter.h"

namespace vexalon {

namespace {

constexpr int kTemplateId = 4002;
constexpr int kFirstEdit = 5001;
constexpr int kHelpButton = 1005;
constexpr int kSlotCount = 15;
constexpr int kFieldLength = 3;  // a slot of four bytes with its terminator

const char* const kColourNames[] = {"From", "Through", "To", "Background", "Shadow"};
const char* const kComponentNames[] = {"red", "green", "blue"};

bool OnlyDigits(const QString& text) {
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

}  // namespace

EditPaletteDialog::EditPaletteDialog(QWidget* parent, ColorSettingsRecord& settings)
    : QDialog(parent), settings_(settings) {
  // Only the main window waits for the dialog, so the help window stays usable
  // beside it.
  setWindowModality(Qt::WindowModal);
  controls_ = BuildDialog(*this, *FindDialogTemplate(kTemplateId));
  for (int slot = 0; slot < kSlotCount; ++slot) {
    QLineEdit& edit = SlotEdit(slot);
    edit.setMaxLength(kFieldLength);
    edit.setValidator(new CharacterFilter(kDigitCharacters, &edit));
    const char* text = settings_.Slot[slot];
    edit.setText(QString::fromLatin1(text, int(strnlen(text, kFieldLength))));
  }
  connect(controls_.Button(kIdOk), &QPushButton::clicked, this, &EditPaletteDialog::CmOk);
  connect(controls_.Button(kHelpButton), &QPushButton::clicked, this, &EditPaletteDialog::CmHelp);
  ShowMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
}

QLineEdit& EditPaletteDialog::SlotEdit(int slot) const {
  return *controls_.Edit(kFirstEdit + slot);
}

void EditPaletteDialog::CmOk() {
  // Every field is checked before any slot changes, so a refusal writes nothing.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    QLineEdit& edit = SlotEdit(slot);
    if (OnlyDigits(edit.text())) continue;
    ShowMessage(QStringLiteral("The %1 %2 value may hold only the digits 0 to 9.")
                    .arg(QLatin1String(kColourNames[slot / 3]))
                    .arg(QLatin1String(kComponentNames[slot % 3])));
    edit.setFocus();
    edit.selectAll();
    return;
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const QByteArray text = SlotEdit(slot).text().left(kFieldLength).toLatin1();
    char* field = settings_.Slot[slot];
    std::memset(field, 0, sizeof settings_.Slot[slot]);
    std::memcpy(field, text.constData(), std::size_t(text.size()));
  }
  accept();
}

void EditPaletteDialog::CmHelp() {
  if (OnHelp) OnHelp();
}

}  // namespace vexalon
