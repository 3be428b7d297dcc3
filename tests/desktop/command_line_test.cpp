// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexalon {
namespace {

TEST(CommandLineTest, FilesGoToTheirKindByTheNamesEnding) {
  const struct {
    std::vector<std::string> Arguments;
    const char* Params;
    const char* Palette;
  } cases[] = {
      {{}, "", ""},
      {{"picture.VXN"}, "picture.VXN", ""},
      {{"colours.map"}, "", "colours.map"},
      {{"dir/COLOURS.Pal", "a.vxn"}, "a.vxn", "dir/COLOURS.Pal"},
      // A parameter file may have any name: the file manager opens one by its contents.
      {{"notes.txt"}, "notes.txt", ""},
      {{"bitmap"}, "", "bitmap"},  // the ending is the last three letters, as for palette files
      {{"--", "-dash.vxn"}, "-dash.vxn", ""},
      {{"-"}, "-", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments.empty() ? "(none)" : c.Arguments[0]);
    DesktopArguments parsed;
    std::string error;
    ASSERT_TRUE(ParseDesktopArguments(c.Arguments, parsed, error)) << error;
    EXPECT_EQ(parsed.ParamsPath, c.Params);
    EXPECT_EQ(parsed.PalettePath, c.Palette);
  }
}

TEST(CommandLineTest, MistakesAreRefusedWithAMessage) {
  const struct {
    std::vector<std::string> Arguments;
    const char* Message;
  } cases[] = {
      {{"a.vxn", "b.VXN"}, "more than one parameter file: 'a.vxn' and 'b.VXN'"},
      {{"a.map", "a.vxn", "b.pal"}, "more than one palette file: 'a.map' and 'b.pal'"},
      {{"--size", "a.vxn"}, "unknown option '--size'"},
      {{"a.vxn", "-x"}, "unknown option '-x'"},
      {{""}, "an empty file name"},
  };
  for (const auto& c : cases) {
    DesktopArguments parsed;
    std::string error;
    EXPECT_FALSE(ParseDesktopArguments(c.Arguments, parsed, error)) << c.Message;
    EXPECT_EQ(error, c.Message);
  }
}

TEST(CommandLineTest, HelpAndVersionAreFoundBeforeQtSeesTheCommandLine) {
  const struct {
    std::vector<const char*> Arguments;
    const char* Text;
  } cases[] = {
      {{"vexalon", "--help"}, kDesktopUsage},
      {{"vexalon", "-h"}, kDesktopUsage},
      {{"vexalon", "-platform", "offscreen", "a.vxn", "--version"}, kDesktopVersion},
      {{"vexalon", "--version", "--help"}, kDesktopVersion},  // the first one counts
      {{"vexalon", "--", "--help"}, nullptr},                 // a file named --help
      {{"vexalon", "a.vxn"}, nullptr},
      {{"vexalon"}, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HelpOrVersionText(int(c.Arguments.size()), c.Arguments.data()), c.Text)
        << c.Arguments.back();
  }
  EXPECT_EQ(std::string(kDesktopVersion).rfind("vexalon ", 0), 0u);
}

}  // namespace
}  // namespace vexalon
