// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogkit/dialog_builder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <vector>

#include "resources/dialog_template.h"

namespace vexalon {
namespace {

TEST(DialogBuilderTest, DialogUnitsScaleByTheFontAndRoundToNearest) {
  struct Case {
    DialogBaseUnits Base;
    QRect Units;
    QRect Pixels;
  };
  const Case cases[] = {
      // The classic 8-point dialog font: 6 x 13 pixels.
      {{6, 13}, {30, 15, 20, 12}, {45, 24, 30, 20}},   // 24.375 -> 24, 19.5 -> 20
      {{6, 13}, {9, 37, 134, 57}, {14, 60, 201, 93}},  // 13.5 -> 14, 60.125, 92.625
      {{7, 16}, {2, 17, 23, 8}, {4, 34, 40, 16}},      // 3.5 -> 4, 40.25 -> 40
      {{5, 10}, {1, 1, 3, 3}, {1, 1, 4, 4}},           // 1.25, 1.25, 3.75, 3.75
      {{8, 20}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Base.CharWidth << "x" << c.Base.CharHeight << " "
                                    << c.Units.x() << "," << c.Units.y());
    EXPECT_EQ(
        DialogUnitsToPixels(c.Base, c.Units.x(), c.Units.y(), c.Units.width(), c.Units.height()),
        c.Pixels);
  }
  EXPECT_EQ(DialogXToPixels(-2, {6, 13}), -3);  // halves go away from zero both ways
}

// The base units worked out here the way the dialog manager does it, as a check
// on the builder's own measurement.
DialogBaseUnits ExpectedBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const double average = metrics.horizontalAdvance(letters) / 52.0;
  return {static_cast<int>(average + 0.5), metrics.height()};
}

QRect ExpectedRect(const DialogBaseUnits& base, int x, int y, int width, int height) {
  const auto px = [&](int u) { return static_cast<int>(u * base.CharWidth / 4.0 + 0.5); };
  const auto py = [&](int u) { return static_cast<int>(u * base.CharHeight / 8.0 + 0.5); };
  return QRect(px(x), py(y), px(width), py(height));
}

TEST(DialogBuilderTest, ImageSizeDialogHasEveryControlWhereTheTemplatePutsIt) {
  const DialogTemplate& t = *FindDialogTemplate(4003);
  QDialog dialog;
  const BuiltDialog built = BuildDialog(dialog, t);

  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Give Image-Size, please.."));
  EXPECT_EQ(dialog.font().pointSize(), 8);
  const DialogBaseUnits base = ExpectedBaseUnits(dialog.font());
  EXPECT_EQ(built.BaseUnits().CharWidth, base.CharWidth);
  EXPECT_EQ(built.BaseUnits().CharHeight, base.CharHeight);
  EXPECT_EQ(dialog.size(), ExpectedRect(base, 0, 0, 134, 57).size());

  struct Expected {
    const char* Class;
    int Id;
    const char* Text;
  };
  const Expected expected[] = {
      {"QLabel", -1, "&Width"}, {"QLineEdit", 6001, ""},  {"QLabel", -1, "&Height"},
      {"QLineEdit", 6003, ""},  {"QPushButton", 1, "OK"}, {"QPushButton", 2, "Cancel"},
  };
  ASSERT_EQ(built.Controls().size(), std::size(expected));
  for (std::size_t n = 0; n < std::size(expected); ++n) {
    const Expected& e = expected[n];
    QWidget* widget = built.Controls()[n];
    SCOPED_TRACE(e.Text);
    EXPECT_EQ(widget->parentWidget(), &dialog);
    EXPECT_STREQ(widget->metaObject()->className(), e.Class);
    const ControlTemplate& c = t.Controls[n];
    EXPECT_EQ(widget->geometry(), ExpectedRect(base, c.X, c.Y, c.Width, c.Height));
    if (e.Id != -1) {
      EXPECT_EQ(built.Control(e.Id), widget);
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), QString::fromUtf8(e.Text));
      EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(e.Text));
      EXPECT_EQ(button->isDefault(), e.Id == 1);
    } else {
      EXPECT_TRUE(qobject_cast<QLineEdit*>(widget)->hasFrame());
    }
  }
  EXPECT_EQ(built.Control(-1), nullptr);
  EXPECT_EQ(built.Edit(6001), built.Control(6001));
  EXPECT_EQ(built.Edit(1), nullptr);  // a button is not an edit
  EXPECT_EQ(built.Button(1), built.Control(1));

  // Alt+W and Alt+H lead to the fields after the labels.
  EXPECT_EQ(qobject_cast<QLabel*>(built.Controls()[0])->buddy(), built.Control(6001));
  EXPECT_EQ(qobject_cast<QLabel*>(built.Controls()[2])->buddy(), built.Control(6003));
}

TEST(DialogBuilderTest, DialogSitsAtItsOffsetFromTheParentsClientArea) {
  QWidget parent;
  parent.setGeometry(40, 30, 500, 400);
  parent.show();
  QDialog dialog(&parent);
  const BuiltDialog built = BuildDialog(dialog, *FindDialogTemplate(4003));
  const QPoint offset(DialogXToPixels(9, built.BaseUnits()),
                      DialogYToPixels(37, built.BaseUnits()));
  EXPECT_EQ(dialog.geometry().topLeft(), parent.mapToGlobal(QPoint(0, 0)) + offset);

  // Near the screen's corner the dialog moves back onto the screen.
  const QRect free = parent.screen()->availableGeometry();
  parent.move(free.right() - 20, free.bottom() - 20);
  QDialog cornered(&parent);
  BuildDialog(cornered, *FindDialogTemplate(4003));
  EXPECT_TRUE(free.contains(cornered.geometry())) << cornered.geometry().x();
}

// The ids of the controls that Tab visits from the first one on.
std::vector<int> TabWalk(QDialog& dialog, const BuiltDialog& built, int steps) {
  std::vector<int> ids;
  for (int n = 0; n < steps; ++n) {
    QWidget* focus = QApplication::focusWidget();
    int id = 0;
    for (QWidget* control : built.Controls()) {
      if (control == focus) id = control->objectName().mid(7).toInt();
    }
    ids.push_back(id);
    QTest::keyClick(focus ? focus : &dialog, Qt::Key_Tab);
  }
  return ids;
}

TEST(DialogBuilderTest, TabWalksTheTabStopsInTemplateOrder) {
  QDialog dialog;
  const BuiltDialog built = BuildDialog(dialog, *FindDialogTemplate(4002));
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

  // Help is left out and Tab wraps round to the first field.
  EXPECT_EQ(TabWalk(dialog, built, 18),
            (std::vector<int>{5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010, 5011,
                              5012, 5013, 5014, 5015, 1, 2, 5001}));
  EXPECT_EQ(built.Button(1005)->focusPolicy(), Qt::ClickFocus);
  EXPECT_TRUE(built.Button(1)->isDefault());
}

TEST(DialogBuilderTest, PickerAreasStayHiddenButKeepTheirRectangles) {
  const DialogTemplate& t = *FindDialogTemplate(4001);
  QDialog dialog;
  const BuiltDialog built = BuildDialog(dialog, t);
  dialog.show();
  for (std::size_t n = 0; n < t.ControlCount; ++n) {
    const ControlTemplate& c = t.Controls[n];
    QWidget* widget = built.Controls()[n];
    SCOPED_TRACE(c.Id);
    EXPECT_EQ(widget->isVisible(), c.Id != 7003 && c.Id != 7001);
    EXPECT_EQ(widget->geometry(),
              DialogUnitsToPixels(built.BaseUnits(), c.X, c.Y, c.Width, c.Height));
  }
  EXPECT_TRUE(qobject_cast<QGroupBox*>(built.Controls()[0]) != nullptr);
  EXPECT_EQ(built.Label(7007)->text(), QString());
  EXPECT_EQ(built.Label(7005)->text(), QString());
  EXPECT_EQ(built.Control(7003)->focusPolicy(), Qt::NoFocus);
}

TEST(DialogBuilderTest, CancelRejectsAndOkIsLeftToTheDialog) {
  QDialog dialog;
  const BuiltDialog built = BuildDialog(dialog, *FindDialogTemplate(4003));
  dialog.show();
  QTest::mouseClick(built.Button(1), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  QTest::mouseClick(built.Button(2), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace vexalon
