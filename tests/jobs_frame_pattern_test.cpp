// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "jobs/frame_pattern.h"

namespace vexalon {
namespace {

TEST(FramePattern, NamesTheFrames) {
  struct Case {
    const char* pattern;
    int64_t frame;
    std::string name;
  };
  const Case cases[] = {
      {"f_%d.png", 7, "f_7.png"},
      {"%d", 0, "0"},
      {"frames/f_%04d.png", 7, "frames/f_0007.png"},
      {"frames/f_%04d.png", 12345, "frames/f_12345.png"},  // the width is a least width
      {"%01d.bmp", 42, "42.bmp"},
      {"%012d", 3, "000000000003"},
      {"%099d", 1, std::string(98, '0') + "1"},
      {"100%%_%03d.png", 5, "100%_005.png"},
      {"%%d%d", 7, "%d7"},  // a literal "%d", then the number
      {"a%db%%", 1, "a1b%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    FramePattern pattern;
    std::string error;
    ASSERT_TRUE(pattern.Parse(c.pattern, error)) << error;
    EXPECT_EQ(pattern.FileName(c.frame), c.name);
  }
}

TEST(FramePattern, RefusesAnyOtherConversion) {
  const char* const refused[] = {
      "f.png",        // no frame number
      "",             //
      "%%d.png",      // only a literal "%d"
      "%d_%d.png",    // two
      "%04d_%d.png",  //
      "%5d.png",      // padding with spaces
      "%12d.png",     //
      "%-4d.png",     //
      "%+d.png",      //
      "% d.png",      //
      "%00d.png",     // a width of zero
      "%004d.png",    // a leading zero in the width
      "%0100d.png",   // a width of three digits
      "%04.png",      // no conversion letter
      "%ld.png",      //
      "%i.png",       //
      "%u.png",       //
      "%x.png",       //
      "%s.png",       //
      "%n.png",       //
      "%d%.png",      // a stray %
      "50%_%d.png",   //
      "%d%",          //
      "%",            //
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    FramePattern pattern;
    std::string error;
    EXPECT_FALSE(pattern.Parse(text, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(pattern.Empty());
  }
}

}  // namespace
}  // namespace vexalon
