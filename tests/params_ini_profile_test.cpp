// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "params/ini_profile.h"

namespace vexalon {
namespace {

struct ReadCase {
  const char* Name;
  std::string Text;
  const char* Key;
  const char* Expected;  // "<default>" when the default text must come back
};

TEST(ParamsIniProfileTest, ReadsValuesByTheProfileRules) {
  const ReadCase cases[] = {
      {"plain", "[S]\r\nA=1\r\n", "A", "1"},
      {"key in other case", "[S]\r\nminx=5\r\n", "MinX", "5"},
      {"header in other case with blanks and trailing text", "[ s ] note\r\nA=1\r\n", "A", "1"},
      {"header with tabs inside", "[\tS\t]\r\nA=1\r\n", "A", "1"},
      {"indented header", "  [S]\r\nA=1\r\n", "A", "1"},
      {"blanks around key, equals and value", "[S]\r\n \t A \t= \t 5 x \t\r\n", "A", "5 x"},
      {"double quotes removed", "[S]\r\nA=\" 5 \"\r\n", "A", " 5 "},
      {"single quotes removed", "[S]\r\nA='abc'\r\n", "A", "abc"},
      {"only one pair of quotes removed", "[S]\r\nA=\"\"abc\"\"\r\n", "A", "\"abc\""},
      {"unmatched quotes kept", "[S]\r\nA=\"abc'\r\n", "A", "\"abc'"},
      {"lone quote kept", "[S]\r\nA=\"\r\n", "A", "\""},
      {"equals sign inside the value", "[S]\r\nA=b=c\r\n", "A", "b=c"},
      {"comment line", "[S]\r\n;A=1\r\n", "A", "<default>"},
      {"indented comment line", "[S]\r\n  ;A=1\r\n", "A", "<default>"},
      {"line without equals sign", "[S]\r\nA\r\n", "A", "<default>"},
      {"LF line ends", "[S]\nA=1\nB=2\n", "B", "2"},
      {"last line without line end", "[S]\r\nA=1", "A", "1"},
      {"first of two keys wins", "[S]\r\nA=1\r\na=2\r\n", "A", "1"},
      {"only the first section is searched", "[S]\r\nA=1\r\n[T]\r\n[S]\r\nB=2\r\n", "B",
       "<default>"},
      {"keys before any header belong to no section", "A=1\r\n[S]\r\n", "A", "<default>"},
      {"key of the next section", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n", "B", "<default>"},
      {"section missing", "[T]\r\nA=1\r\n", "A", "<default>"},
      {"empty text", "", "A", "<default>"},
      {"empty value is not the default", "[S]\r\nA=\r\n", "A", ""},
      {"empty quoted value", "[S]\r\nA=\"\"\r\n", "A", ""},
      {"header without closing bracket", "[S\r\nA=1\r\n", "A", "1"},
      {"UTF-8 mark before the first header", "\xEF\xBB\xBF[S]\r\nA=1\r\n", "A", "1"},
  };
  for (const ReadCase& c : cases) {
    const std::string expected = std::string(c.Expected) == "<default>" ? "dflt" : c.Expected;
    EXPECT_EQ(GetProfileString(c.Text, "S", c.Key, "dflt"), expected) << c.Name;
  }
}

TEST(ParamsIniProfileTest, CutsValuesAndDefaultsTo254Characters) {
  const std::string longValue(300, 'x');
  EXPECT_EQ(GetProfileString("[S]\r\nA=" + longValue + "\r\n", "S", "A", ""),
            std::string(254, 'x'));
  EXPECT_EQ(GetProfileString("", "S", "A", longValue), std::string(254, 'x'));
}

struct WriteCase {
  const char* Name;
  std::string Before;
  const char* Section;
  const char* Key;
  const char* Value;
  std::string After;
};

TEST(ParamsIniProfileTest, WritesKeysByTheProfileRules) {
  const WriteCase cases[] = {
      {"empty text gets the section", "", "S", "A", "1", "[S]\r\nA=1\r\n"},
      {"existing key replaced in place with its own spelling", "; note\n[s]\n  minx = 5 \nB=2\n",
       "S", "MinX", "7", "; note\n[s]\nminx=7\r\nB=2\n"},
      {"new key after the last key line, before blank lines",
       "[S]\r\nA=1\r\n\r\n\r\n[T]\r\nX=1\r\n", "S", "B", "2",
       "[S]\r\nA=1\r\nB=2\r\n\r\n\r\n[T]\r\nX=1\r\n"},
      {"new key before a trailing comment", "[S]\r\nA=1\r\n; about T\r\n[T]\r\n", "S", "B", "2",
       "[S]\r\nA=1\r\nB=2\r\n; about T\r\n[T]\r\n"},
      {"new key in a section without keys", "[S]\r\n\r\n[T]\r\n", "S", "B", "2",
       "[S]\r\nB=2\r\n\r\n[T]\r\n"},
      {"new key after a last line without line end", "[S]\r\nA=1", "S", "B", "2",
       "[S]\r\nA=1\r\nB=2\r\n"},
      {"replaced last line gets a line end", "[S]\r\nA=1", "S", "A", "2", "[S]\r\nA=2\r\n"},
      {"new section after a last line without line end", "[T]\r\nX=1", "S", "A", "1",
       "[T]\r\nX=1\r\n[S]\r\nA=1\r\n"},
      {"new section after an LF line end", "[T]\nX=1\n", "S", "A", "1", "[T]\nX=1\n[S]\r\nA=1\r\n"},
      {"new section after a lone CR", "X=1\r", "S", "A", "1", "X=1\r\n[S]\r\nA=1\r\n"},
      {"header keeps its spelling", "[ s ] note\r\n", "S", "A", "1", "[ s ] note\r\nA=1\r\n"},
      {"only the first of two keys is replaced", "[S]\r\nA=1\r\nA=2\r\n", "S", "A", "3",
       "[S]\r\nA=3\r\nA=2\r\n"},
      {"only the first of two sections is written", "[S]\r\nA=1\r\n[S]\r\nB=2\r\n", "S", "B", "3",
       "[S]\r\nA=1\r\nB=3\r\n[S]\r\nB=2\r\n"},
      {"a key before any header is not the section's", "A=1\r\n", "S", "A", "2",
       "A=1\r\n[S]\r\nA=2\r\n"},
      {"commented key is not replaced", "[S]\r\n;A=1\r\n", "S", "A", "2", "[S]\r\nA=2\r\n;A=1\r\n"},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", "S", "A", "1", "\xEF\xBB\xBF[S]\r\nA=1\r\n"},
      {"UTF-8 mark kept before the first header", "\xEF\xBB\xBF[S]\r\nA=1\r\n", "S", "A", "2",
       "\xEF\xBB\xBF[S]\r\nA=2\r\n"},
      {"empty value", "[S]\r\nA=1\r\n", "S", "A", "", "[S]\r\nA=\r\n"},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(WriteProfileString(c.Before, c.Section, c.Key, c.Value), c.After) << c.Name;
  }
}

TEST(ParamsIniProfileTest, RefusesNamesAndValuesThatWouldNotReadBack) {
  const std::string before = "[S]\r\nA=1\r\n";
  const struct {
    const char* Section;
    const char* Key;
    const char* Value;
  } cases[] = {
      {"S", "A", "1\r\n[Other]"}, {"S", "A", "1\n"}, {"S\n", "A", "1"},
      {"S", "A\r", "1"},          {"S", "", "1"},    {"S", "  ", "1"},
      {"S", "a=b", "1"},          {"S", ";A", "1"},  {"S", "[A", "1"},
      {"S]x", "A", "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteProfileString(before, c.Section, c.Key, c.Value), before)
        << "[" << c.Section << "] " << c.Key << "=" << c.Value;
  }
}

TEST(ParamsIniProfileTest, WrittenValuesReadBack) {
  std::string text = "; settings\n\n[Other]\nA=x\n";
  text = WriteProfileString(text, "S", "A", "first");
  text = WriteProfileString(text, "S", "B", "second");
  text = WriteProfileString(text, "s", "a", "third");
  EXPECT_EQ(GetProfileString(text, "S", "A", ""), "third");
  EXPECT_EQ(GetProfileString(text, "S", "B", ""), "second");
  EXPECT_EQ(GetProfileString(text, "Other", "A", ""), "x");
  EXPECT_EQ(text, "; settings\n\n[Other]\nA=x\n[S]\r\nA=third\r\nB=second\r\n");
}

}  // namespace
}  // namespace vexalon
