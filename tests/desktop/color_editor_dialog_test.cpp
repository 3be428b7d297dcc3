// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/color_editor_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "image/color_settings.h"
#include "tests/desktop/field_typing.h"

namespace vexalon {
namespace {

std::string SlotText(const ColorSettingsRecord& settings, int slot) {
  return std::string(settings.Slot[slot], strnlen(settings.Slot[slot], 4));
}

ColorSettingsRecord Defaults() {
  ColorSettingsRecord settings{};
  SetDefaultColors(settings);
  return settings;
}

class ColorEditorDialogTest : public ::testing::Test {
 protected:
  ColorEditorDialogTest() {
    dialog.ShowMessage = [this](const QString& text) { messages.push_back(text); };
    dialog.show();
  }

  void PressOk() { QTest::mouseClick(dialog.Controls().Button(1), Qt::LeftButton); }
  void PressCancel() { QTest::mouseClick(dialog.Controls().Button(2), Qt::LeftButton); }
  bool Unchanged() const { return std::memcmp(&settings, &before, sizeof settings) == 0; }

  ColorSettingsRecord settings = Defaults();
  const ColorSettingsRecord before = Defaults();
  EditPaletteDialog dialog{nullptr, settings};
  std::vector<QString> messages;
};

TEST_F(ColorEditorDialogTest, ShowsEachSlotInItsFieldColumnByColumn) {
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Color-Editor"));
  // Columns From, Through, To, Background, Shadow; each read red, green, blue.
  const char* const shown[15] = {"50",  "80",  "70",  "24",  "79", "120", "200", "190",
                                 "255", "255", "255", "255", "25", "25",  "25"};
  for (int slot = 0; slot < 15; ++slot) {
    SCOPED_TRACE(slot);
    QLineEdit& edit = dialog.SlotEdit(slot);
    EXPECT_EQ(&edit, dialog.Controls().Edit(5001 + slot));
    EXPECT_EQ(edit.text(), QString::fromLatin1(shown[slot]));
    EXPECT_EQ(edit.maxLength(), 3);
  }
}

TEST_F(ColorEditorDialogTest, OkWritesEveryFieldIntoItsSlot) {
  struct Case {
    const char* Name;
    int Slot;
    const char* Keys;
    const char* Stored;
  };
  const Case cases[] = {
      {"digits", 0, "7", "7"},
      {"emptied field stores the empty text", 4, "", ""},
      {"999 passes without a message", 9, "999", "999"},
      {"letter, minus and blank refused", 12, "1a- 2", "12"},
      {"a fourth digit refused", 14, "1234", "123"},
      {"leading zeros kept as typed", 7, "007", "007"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ColorSettingsRecord edited;
    SetDefaultColors(edited);
    EditPaletteDialog d(nullptr, edited);
    d.ShowMessage = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    d.show();
    Type(d.SlotEdit(c.Slot), c.Keys);
    QTest::mouseClick(d.Controls().Button(1), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    for (int slot = 0; slot < 15; ++slot) {
      const std::string expected = slot == c.Slot ? c.Stored : SlotText(before, slot);
      EXPECT_EQ(SlotText(edited, slot), expected) << "slot " << slot;
      // The rest of the four bytes is zero, so the slot is terminated.
      for (std::size_t n = expected.size(); n < 4; ++n) EXPECT_EQ(edited.Slot[slot][n], 0);
    }
  }
}

TEST_F(ColorEditorDialogTest, PasteWithANonDigitIsRefusedByTheField) {
  Type(dialog.SlotEdit(3), "");
  QApplication::clipboard()->setText(QStringLiteral("1x"));
  dialog.SlotEdit(3).paste();
  EXPECT_EQ(dialog.SlotEdit(3).text(), QString());
  QApplication::clipboard()->setText(QStringLiteral("42"));
  dialog.SlotEdit(3).paste();
  EXPECT_EQ(dialog.SlotEdit(3).text(), QStringLiteral("42"));
}

// Text that did not come through the filter is refused at OK: the first such
// field is named and focused, nothing is written and the dialog stays open.
TEST_F(ColorEditorDialogTest, NonDigitAtOkIsRefusedAndNothingIsWritten) {
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  Type(dialog.SlotEdit(0), "99");  // a valid edit before the bad field is not written either
  dialog.SlotEdit(10).setText(QStringLiteral("1-2"));
  dialog.SlotEdit(13).setText(QStringLiteral("x"));
  PressOk();
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral(
                          "The Background green value may hold only the digits 0 to 9.")});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(Unchanged());
  EXPECT_TRUE(dialog.SlotEdit(10).hasFocus());

  dialog.SlotEdit(10).setText(QStringLiteral("12"));
  dialog.SlotEdit(13).setText(QStringLiteral("\u0663"));  // a digit, but not one of 0 to 9
  PressOk();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], QStringLiteral("The Shadow green value may hold only the digits 0 to 9."));
  EXPECT_TRUE(Unchanged());

  dialog.SlotEdit(13).setText(QStringLiteral("3"));
  PressOk();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(SlotText(settings, 0), "99");
  EXPECT_EQ(SlotText(settings, 10), "12");
  EXPECT_EQ(SlotText(settings, 13), "3");
}

TEST_F(ColorEditorDialogTest, CancelAfterEditingWritesNothing) {
  Type(dialog.SlotEdit(0), "1");
  Type(dialog.SlotEdit(14), "");
  PressCancel();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(Unchanged());
  // The next opening shows the old values.
  EditPaletteDialog again(nullptr, settings);
  EXPECT_EQ(again.SlotEdit(0).text(), QStringLiteral("50"));
  EXPECT_EQ(again.SlotEdit(14).text(), QStringLiteral("25"));
}

TEST_F(ColorEditorDialogTest, EscapeCancelsAndEnterPressesOk) {
  Type(dialog.SlotEdit(1), "5");
  QTest::keyClick(&dialog.SlotEdit(1), Qt::Key_Escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(Unchanged());

  EditPaletteDialog d(nullptr, settings);
  d.show();
  Type(d.SlotEdit(1), "5");
  QTest::keyClick(&d.SlotEdit(1), Qt::Key_Return);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(SlotText(settings, 1), "5");
}

TEST_F(ColorEditorDialogTest, HelpAsksForItsPageAndLeavesTheDialogOpen) {
  int asked = 0;
  dialog.OnHelp = [&] { ++asked; };
  QTest::mouseClick(dialog.Controls().Button(1005), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(Unchanged());
  dialog.OnHelp = nullptr;  // without a help page the button does nothing
  QTest::mouseClick(dialog.Controls().Button(1005), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
}

// Tab walks each colour column red, green, blue from From to Shadow, then to
// OK and Cancel; Help is passed over.
TEST_F(ColorEditorDialogTest, TabWalksTheColumnsThenOkAndCancel) {
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  dialog.SlotEdit(0).setFocus();
  std::vector<QWidget*> expected;
  for (int slot = 1; slot < 15; ++slot) expected.push_back(&dialog.SlotEdit(slot));
  expected.push_back(dialog.Controls().Button(1));
  expected.push_back(dialog.Controls().Button(2));
  expected.push_back(&dialog.SlotEdit(0));
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
}

}  // namespace
}  // namespace vexalon
