// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/constant_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include "dialogs/init_parameter_dialog.h"
#include "dialogs/mandelbrot_map.h"

namespace vexalon {
namespace {

ParameterRecord Defaults() {
  ParameterRecord p;
  SetDefaultParameters(p);
  return p;
}

// The dialog with its map area made a given size (the area's pixel size
// otherwise follows from the dialog font).
class ConstantPickerTest : public ::testing::Test {
 protected:
  ConstantPickerTest() { dialog.show(); }

  void SizeMap(int width, int height) {
    QWidget& frame = *dialog.Controls().Control(7003);
    frame.setGeometry(frame.x(), frame.y(), width, height);
  }
  // Paints the dialog as the screen would and returns what it shows.
  QImage Paint() { return dialog.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  QPoint MapCorner() const { return dialog.Controls().Control(7003)->geometry().topLeft(); }
  void Click(QPoint at) { QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, at); }

  QString RealText() const { return dialog.Controls().Label(7007)->text(); }
  QString ImaginaryText() const { return dialog.Controls().Label(7005)->text(); }
  ConstantPicker& Picker() { return dialog.Picker(); }

  ParameterRecord record = Defaults();
  InitParameterDialog dialog{nullptr, &record};
};

TEST_F(ConstantPickerTest, FirstPaintPutsTheCrossHairOnTheFieldsConstant) {
  SizeMap(60, 60);
  EXPECT_EQ(Picker().MarkerX(), -1);
  EXPECT_EQ(Picker().PreviewsComputed(), 0);
  const QImage shown = Paint();
  EXPECT_EQ(Picker().MapArea().size(), QSize(60, 60));
  // 60 / 4 * (-0.456426 + 2.5) and 60 / 3 * (1.5 - 0.510553), truncated.
  EXPECT_EQ(Picker().MarkerX(), 30);
  EXPECT_EQ(Picker().MarkerY(), 19);
  const QPoint corner = MapCorner();
  const std::vector<QRect> expected = {QRect(corner.x() + 30, corner.y(), 1, 60),
                                       QRect(corner.x(), corner.y() + 19, 60, 1)};
  EXPECT_EQ(Picker().CrossHair(), expected);
  for (const QRect& line : expected) {
    for (int y = line.top(); y <= line.bottom(); ++y)
      for (int x = line.left(); x <= line.right(); ++x) ASSERT_EQ(shown.pixel(x, y), qRgb(0, 0, 0));
  }
  EXPECT_EQ(Picker().PreviewsComputed(), 1);
  EXPECT_TRUE(RealText().isEmpty());  // nothing picked yet
  EXPECT_TRUE(ImaginaryText().isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the wait cursor is gone again
}

TEST_F(ConstantPickerTest, PreviewIsComputedOnTheFirstPaintAndOnClicksOnly) {
  SizeMap(60, 60);
  Paint();
  Paint();
  dialog.repaint();
  EXPECT_EQ(Picker().PreviewsComputed(), 1);
  Click(MapCorner() + QPoint(10, 10));
  EXPECT_EQ(Picker().PreviewsComputed(), 2);
  Paint();
  EXPECT_EQ(Picker().PreviewsComputed(), 2);
}

TEST_F(ConstantPickerTest, ClickOnTheMapPicksThePointThere) {
  SizeMap(60, 60);
  Paint();
  struct Case {
    int X, Y;  // relative to the map's top-left corner
    const char* Real;
    const char* Imaginary;
  };
  const Case cases[] = {
      {0, 0, "-2.5000", "1.5000"},
      {60, 60, "1.5000", "-1.5000"},  // the right and bottom edges
                                      // count
      {30, 30, "-0.5000", "0.0000"},
      {15, 20, "-1.5000", "0.5000"},
      {59, 1, "1.4333", "1.4500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Real);
    const QPoint at = MapCorner() + QPoint(c.X, c.Y);
    EXPECT_EQ(dialog.childAt(at), nullptr);  // no control takes the click from the map
    Click(at);
    EXPECT_EQ(Picker().MarkerX(), c.X);
    EXPECT_EQ(Picker().MarkerY(), c.Y);
    EXPECT_EQ(RealText(), QString::fromLatin1(c.Real));
    EXPECT_EQ(ImaginaryText(), QString::fromLatin1(c.Imaginary));
  }
  // The fields keep their texts, and OK stores those rather than the pick.
  EXPECT_EQ(dialog.Field(3017).text(), QStringLiteral("-0.456426"));
  EXPECT_EQ(dialog.Field(3018).text(), QStringLiteral("0.510553"));
  dialog.CmOk();
  EXPECT_TRUE(SameParameters(record, Defaults()));
}

TEST_F(ConstantPickerTest, ClicksBesideTheMapChangeNothing) {
  SizeMap(60, 60);
  Paint();
  Click(MapCorner() + QPoint(20, 40));
  const int previews = Picker().PreviewsComputed();
  const QPoint previewCorner = dialog.Controls().Control(7001)->geometry().topLeft();
  const QPoint outside[] = {MapCorner() + QPoint(-1, 10), MapCorner() + QPoint(61, 10),
                            MapCorner() + QPoint(10, -1), MapCorner() + QPoint(10, 61),
                            previewCorner + QPoint(5, 5), QPoint(2, 2)};
  for (const QPoint& at : outside) {
    Click(at);
    EXPECT_EQ(Picker().MarkerX(), 20);
    EXPECT_EQ(Picker().MarkerY(), 40);
  }
  QTest::mouseClick(&dialog, Qt::RightButton, Qt::NoModifier, MapCorner() + QPoint(5, 5));
  EXPECT_EQ(Picker().MarkerX(), 20);
  EXPECT_EQ(Picker().PreviewsComputed(), previews);
  EXPECT_EQ(RealText(), QStringLiteral("-1.1667"));
}

TEST_F(ConstantPickerTest, ConstantOffTheMapDrawsOnlyTheLineThatFits) {
  dialog.Field(3017).setText(QStringLiteral("3.0"));
  SizeMap(60, 60);
  Paint();
  EXPECT_EQ(Picker().MarkerX(), 82);  // beyond the map's width
  EXPECT_EQ(Picker().PreviewsComputed(), 1);
  const QPoint corner = MapCorner();
  EXPECT_EQ(Picker().CrossHair(), std::vector<QRect>{QRect(corner.x(), corner.y() + 19, 60, 1)});
}

// -2.6 gives a marker of 60 / 4 * -0.1 = -1.5, truncated to -1: the picker is
// still set up, and later paints only draw.
TEST_F(ConstantPickerTest, MarkerAtMinusOneIsNotMistakenForAPickerNotSetUp) {
  dialog.Field(3017).setText(QStringLiteral("-2.6"));
  SizeMap(60, 60);
  Paint();
  EXPECT_EQ(Picker().MarkerX(), -1);
  dialog.Field(3017).setText(QStringLiteral("0.0"));
  Paint();
  EXPECT_EQ(Picker().PreviewsComputed(), 1);
  EXPECT_EQ(Picker().MarkerX(), -1);
}

TEST(ConstantPickerAloneTest, ClickBeforeAnyPaintIsIgnored) {
  ParameterRecord record = Defaults();
  InitParameterDialog dialog(nullptr, &record);
  EXPECT_FALSE(dialog.Picker().Click(QPoint(0, 0)));
  EXPECT_EQ(dialog.Picker().PreviewsComputed(), 0);
}

// At 100 x 100 pixels both pictures show one to one.
TEST_F(ConstantPickerTest, DrawsTheMapAndThePreviewItComputed) {
  // Apart, and with nothing drawn over them.
  for (QWidget* control : dialog.Controls().Controls()) control->hide();
  dialog.Controls().Control(7003)->setGeometry(10, 10, 100, 100);
  dialog.Controls().Control(7001)->setGeometry(120, 10, 100, 100);
  Paint();
  Click(MapCorner() + QPoint(62, 50));  // -0.02 + 0i
  const QImage shown = Paint();
  const TwoColorBitmap& preview = Picker().Preview();
  // Frame untouched, the inside region around the origin black.
  for (int n = 0; n < 100; ++n) {
    ASSERT_EQ(preview.At(n, 0), kBlackIndex);
    ASSERT_EQ(preview.At(0, n), kBlackIndex);
    ASSERT_EQ(preview.At(n, 99), kBlackIndex);
    ASSERT_EQ(preview.At(99, n), kBlackIndex);
  }
  EXPECT_EQ(preview.At(62, 50), kBlackIndex);
  EXPECT_EQ(preview.At(95, 50), kWhiteIndex);

  const QPoint previewCorner = dialog.Controls().Control(7001)->geometry().topLeft();
  const TwoColorBitmap& map = TheMandelbrotMap();
  const QPoint mapCorner = MapCorner();
  for (int v = 0; v < 100; ++v) {
    for (int u = 0; u < 100; ++u) {
      const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
      ASSERT_EQ(shown.pixel(previewCorner + QPoint(u, v)),
                preview.At(u, v) == kBlackIndex ? black : white)
          << u << ", " << v;
      const bool crossHair = u == 62 || v == 50;
      ASSERT_EQ(shown.pixel(mapCorner + QPoint(u, v)),
                crossHair || map.At(u, v) == kBlackIndex ? black : white)
          << u << ", " << v;
    }
  }
}

}  // namespace
}  // namespace vexalon
