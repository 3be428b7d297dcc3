// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/custom_size_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <vector>

#include "tests/desktop/field_typing.h"

namespace vexalon {
namespace {

class CustomSizeDialogTest : public ::testing::Test {
 protected:
  CustomSizeDialogTest() {
    dialog.ShowMessage = [this](const QString& text) { messages.push_back(text); };
    dialog.show();
  }

  void PressOk() { QTest::mouseClick(dialog.Controls().Button(1), Qt::LeftButton); }
  void PressCancel() { QTest::mouseClick(dialog.Controls().Button(2), Qt::LeftButton); }

  ImageSizePair pair{640, 480};
  CustomSizeDialog dialog{nullptr, &pair};
  std::vector<QString> messages;
};

TEST_F(CustomSizeDialogTest, ShowsThePairAsPlainNumbers) {
  EXPECT_EQ(dialog.WidthEdit().text(), QStringLiteral("640"));
  EXPECT_EQ(dialog.HeightEdit().text(), QStringLiteral("480"));
  EXPECT_EQ(dialog.WidthEdit().maxLength(), 5);
  EXPECT_EQ(dialog.HeightEdit().maxLength(), 5);
}

TEST_F(CustomSizeDialogTest, OkReadsTheTypedSize) {
  struct Case {
    const char* Name;
    const char* WidthKeys;  // null: left as shown
    const char* HeightKeys;
    const char* WidthShown;
    uint16_t Width, Height;
  };
  const Case cases[] = {
      {"unchanged", nullptr, nullptr, "640", 640, 480},
      {"empty width keeps it", "", nullptr, "", 640, 480},
      {"both empty", "", "", "", 640, 480},
      {"zero becomes one", "0", "0", "0", 1, 1},
      {"leading zeros are decimal", "00320", "0200", "00320", 320, 200},
      {"letters, minus and point refused", "3a-2.0", "2 4e0", "320", 320, 240},
      {"a sixth digit refused", "123456", "7", "12345", 12345, 7},
      {"largest size", "65535", "65535", "65535", 65535, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ImageSizePair size{640, 480};
    CustomSizeDialog d(nullptr, &size);
    d.ShowMessage = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    d.show();
    if (c.WidthKeys) Type(d.WidthEdit(), c.WidthKeys);
    if (c.HeightKeys) Type(d.HeightEdit(), c.HeightKeys);
    EXPECT_EQ(d.WidthEdit().text(), QString::fromLatin1(c.WidthShown));
    QTest::mouseClick(d.Controls().Button(1), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(size.Width, c.Width);
    EXPECT_EQ(size.Height, c.Height);
  }
}

TEST_F(CustomSizeDialogTest, PasteWithANonDigitIsRefused) {
  Type(dialog.WidthEdit(), "");
  QApplication::clipboard()->setText(QStringLiteral("12x4"));
  dialog.WidthEdit().paste();
  EXPECT_EQ(dialog.WidthEdit().text(), QString());
  QApplication::clipboard()->setText(QStringLiteral("1024"));
  dialog.WidthEdit().paste();
  EXPECT_EQ(dialog.WidthEdit().text(), QStringLiteral("1024"));
}

TEST_F(CustomSizeDialogTest, TooLargeIsRefusedAndTheDialogStaysOpen) {
  struct Case {
    const char* WidthKeys;
    const char* HeightKeys;
    const char* Message;
    bool HeightFocused;
  };
  const Case cases[] = {
      {"70000", nullptr, "The width must be between 0 and 65535.", false},
      {"800", "99999", "The height must be between 0 and 65535.", true},
      {"65536", "70000", "The width must be between 0 and 65535.", false},  // first one only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    ImageSizePair size{640, 480};
    CustomSizeDialog d(nullptr, &size);
    std::vector<QString> shown;
    d.ShowMessage = [&](const QString& text) { shown.push_back(text); };
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    if (c.WidthKeys) Type(d.WidthEdit(), c.WidthKeys);
    if (c.HeightKeys) Type(d.HeightEdit(), c.HeightKeys);
    QTest::mouseClick(d.Controls().Button(1), Qt::LeftButton);
    EXPECT_EQ(shown, std::vector<QString>{QString::fromLatin1(c.Message)});
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(size.Width, 640);  // nothing is written before OK succeeds
    EXPECT_EQ(size.Height, 480);
    QLineEdit& wrong = c.HeightFocused ? d.HeightEdit() : d.WidthEdit();
    EXPECT_TRUE(wrong.hasFocus());
    EXPECT_EQ(wrong.selectedText(), wrong.text());

    QTest::mouseClick(d.Controls().Button(2), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(size.Width, 640);
    EXPECT_EQ(size.Height, 480);
  }
}

TEST_F(CustomSizeDialogTest, CorrectedAfterARefusalOkCloses) {
  Type(dialog.WidthEdit(), "70000");
  PressOk();
  ASSERT_EQ(messages.size(), 1u);
  Type(dialog.WidthEdit(), "7000");
  PressOk();
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(pair.Width, 7000);
  EXPECT_EQ(pair.Height, 480);
}

TEST_F(CustomSizeDialogTest, EnterPressesOk) {
  Type(dialog.HeightEdit(), "200");
  QTest::keyClick(&dialog.HeightEdit(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(pair.Height, 200);
}

TEST_F(CustomSizeDialogTest, CancelLeavesThePair) {
  Type(dialog.WidthEdit(), "100");
  PressCancel();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(pair.Width, 640);
}

// Text put in by the program rather than typed still passes the filter at OK.
TEST_F(CustomSizeDialogTest, OkChecksTheCharactersOnceMore) {
  dialog.HeightEdit().setText(QStringLiteral("4x0"));
  PressOk();
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("The height may hold digits only.")});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(pair.Height, 480);
}

TEST(CustomSizeDialogValuesTest, KeepsAPairOfItsOwn) {
  CustomSizeDialog dialog(nullptr, 320, 200);
  dialog.show();
  EXPECT_EQ(dialog.WidthEdit().text(), QStringLiteral("320"));
  dialog.WidthEdit().setText(QStringLiteral("0"));
  dialog.CmOk();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Width(), 1);
  EXPECT_EQ(dialog.Height(), 200);
}

// The template's 134 units are too narrow for the caption in a title bar: the dialog grows to
// the right, its controls where the template puts them.
TEST_F(CustomSizeDialogTest, IsWideEnoughForItsCaption) {
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Give Image-Size, please.."));
  EXPECT_GE(dialog.width(), CaptionRoom(dialog.windowTitle()));
  EXPECT_GT(CaptionRoom(dialog.windowTitle()),
            QFontMetrics(dialog.font()).horizontalAdvance(dialog.windowTitle()));
  QDialog bare;
  const BuiltDialog built = BuildDialog(bare, *FindDialogTemplate(4003));
  for (int id : {6001, 6003, 1, 2}) {
    EXPECT_EQ(dialog.Controls().Control(id)->geometry(), built.Control(id)->geometry()) << id;
  }
  EXPECT_EQ(dialog.height(), bare.height());
}

}  // namespace
}  // namespace vexalon
