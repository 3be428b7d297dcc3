// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <set>

namespace vexalon {
namespace {

// The icon: a white card with a dark grey shadow at its right and bottom,
// a blob of blue, cyan and black on it, and transparency around it.
TEST(ProgramIconTest, IsAWhiteCardWithShadowAndBlob) {
  const QImage icon =
      QImage(QStringLiteral(":/icons/vexalon.xpm")).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(icon.isNull());
  ASSERT_EQ(icon.size(), QSize(32, 32));

  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(icon.pixel(31, 31)), 0);
  EXPECT_EQ(qAlpha(icon.pixel(31, 0)), 0);
  EXPECT_EQ(icon.pixel(2, 2), qRgb(255, 255, 255));
  EXPECT_EQ(icon.pixel(29, 15), qRgb(128, 128, 128));
  EXPECT_EQ(icon.pixel(15, 29), qRgb(128, 128, 128));

  std::set<QRgb> colours;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (qAlpha(icon.pixel(x, y)) != 0) colours.insert(icon.pixel(x, y));
    }
  }
  for (QRgb wanted : {qRgb(0, 0, 255), qRgb(0, 255, 255), qRgb(0, 0, 0)}) {
    EXPECT_TRUE(colours.count(wanted)) << std::hex << wanted;
  }
  EXPECT_LE(colours.size(), 16u);
}

}  // namespace
}  // namespace vexalon
