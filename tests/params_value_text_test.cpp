// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "params/value_text.h"

namespace vexalon {
namespace {

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

const float Infinity = std::numeric_limits<float>::infinity();

TEST(ParamsValueTextTest, ScansTheLongestDecimalPrefix) {
  const struct {
    const char* Text;
    float Expected;
  } cases[] = {
      {"1.5", 1.5f},
      {" \t\r\n1.5", 1.5f},
      {"12abc", 12.0f},
      {"1e", 1.0f},
      {"1e+", 1.0f},
      {"1.5e3x", 1500.0f},
      {"2.5E-1", 0.25f},
      {"-.5", -0.5f},
      {"+2", 2.0f},
      {"5.", 5.0f},
      {"1,5", 1.0f},
      {"0x10", 0.0f},
      {"-0", -0.0f},
      {"-1.33", -1.33f},
      {"0.1224", 0.1224f},
      // Halfway between two floats plus a little: rounding through double would land
      // on the tie and round to 1.0.
      {"1.00000005960464477539062500000001", 1.00000011920928955078125f},
      {"1e39", Infinity},
      {"-1e39", -Infinity},
      {"1e-50", 0.0f},
      {"1e99999999999999999999", Infinity},
  };
  for (const auto& c : cases) {
    float value = 99.0f;
    ASSERT_TRUE(ScanFloatValue(c.Text, value)) << c.Text;
    EXPECT_EQ(Bits(value), Bits(c.Expected)) << c.Text << " gave " << value;
  }
}

TEST(ParamsValueTextTest, FloatTextWithoutNumberLeavesValue) {
  for (const char* text :
       {"", " ", ".", "-", "+", "-.", ".e5", "e5", "abc", "inf", "-infinity", "nan", " - 1"}) {
    float value = 99.0f;
    EXPECT_FALSE(ScanFloatValue(text, value)) << text;
    EXPECT_EQ(value, 99.0f) << text;
  }
}

TEST(ParamsValueTextTest, ScansUnsignedAsGlibcScanfDoes) {
  const struct {
    const char* Text;
    uint32_t Expected;
  } cases[] = {
      {"20", 20},
      {"  7x", 7},
      {"+5", 5},
      {"1.9", 1},
      {"0x10", 0},
      {"007", 7},
      {"-0", 0},
      {"-1", 4294967295u},
      {"-65535", 4294901761u},
      {"4294967295", 4294967295u},
      {"4294967296", 0},
      {"4294967297", 1},
      {"18446744073709551615", 4294967295u},
      {"18446744073709551616", 4294967295u},     // saturates
      {"99999999999999999999999", 4294967295u},  // saturates
      {"-18446744073709551615", 1},              // negated modulo 2^64
      {"-18446744073709551616", 4294967295u},    // saturated, not negated
  };
  for (const auto& c : cases) {
    uint32_t value = 12345;
    ASSERT_TRUE(ScanUnsignedValue(c.Text, value)) << c.Text;
    EXPECT_EQ(value, c.Expected) << c.Text;
  }
}

TEST(ParamsValueTextTest, UnsignedTextWithoutDigitsLeavesValue) {
  for (const char* text : {"", " ", "-", "+", "+ 5", "- 5", "abc", ".5", "--1"}) {
    uint32_t value = 12345;
    EXPECT_FALSE(ScanUnsignedValue(text, value)) << text;
    EXPECT_EQ(value, 12345u) << text;
  }
}

TEST(ParamsValueTextTest, FormatsFloatsAsPrintfFixed) {
  const struct {
    float Value;
    const char* Expected;
  } cases[] = {
      {-1.33f, "-1.330000"},
      {0.1224f, "0.122400"},
      {200.5f, "200.500000"},
      {-0.0f, "-0.000000"},
      {-0.456426f, "-0.456426"},
      {1e10f, "10000000000.000000"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440.000000"},
      {-std::numeric_limits<float>::max(), "-340282346638528859811704183484516925440.000000"},
      {Infinity, "340282366920938463463374607431768211456.000000"},  // 2^128
      {-Infinity, "-340282366920938463463374607431768211456.000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloatValue(c.Value), c.Expected);
}

// An infinity (MinX=1e39 in a file, say) is written as a decimal that reads back as that
// infinity, in the file's reader as in the initial values dialog's (the nearest double, then
// the nearest float): the saved file gives the same picture.
TEST(ParamsValueTextTest, InfinitiesReadBackFromTheirText) {
  for (float value : {Infinity, -Infinity}) {
    const std::string text = FormatFloatValue(value);
    float read = 0.0f;
    ASSERT_TRUE(ScanFloatValue(text, read)) << text;
    EXPECT_EQ(Bits(read), Bits(value)) << text;
    // The dialog's way, with the float rounding of the double done by the hardware.
    const volatile double wide = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(Bits(static_cast<float>(wide)), Bits(value)) << text;
    EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
  }
}

float FromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Floats that six decimals cannot hold get the fewest further decimals that
// read back to them. The expected texts come from exact rational arithmetic
// (a short Python computation with fractions, no libc conversion): the
// shortest "%.Nf" text, N >= 6, whose nearest float is the value.
TEST(ParamsValueTextTest, FormatsFloatsWithTheDecimalsThatBringThemBack) {
  const struct {
    uint32_t Bits;
    const char* Expected;
  } cases[] = {
      {0x34d6bf95, "0.0000004"},     // 0.0000004f, "0.000000" before
      {0x2edbe6ff, "0.0000000001"},  // 1e-10f
      {0x3ee9b0ac, "0.45642602"},    // the float after 0.456426f
      {0x3ee9b1e9, "0.45643547"},
      {0xc007e6b7, "-2.1234567"},
      {0x4171999b, "15.100001"},  // six decimals where they suffice
      {0x00000001, "0.000000000000000000000000000000000000000000001"},  // 2^-149
      {0x00000003, "0.000000000000000000000000000000000000000000004"},
      {0x807fffff, "-0.000000000000000000000000000000000000011754942"},  // the longest text
      {0x00800000, "0.000000000000000000000000000000000000011754944"},   // FLT_MIN
  };
  for (const auto& c : cases) {
    const std::string text = FormatFloatValue(FromBits(c.Bits));
    EXPECT_EQ(text, c.Expected) << std::hex << c.Bits;
    float read = 0.0f;
    ASSERT_TRUE(ScanFloatValue(text, read)) << text;
    EXPECT_EQ(Bits(read), c.Bits) << text;
  }
}

// Every float's text reads back to it, whatever its size: a sweep over the
// exponents with several mantissas each, both signs.
TEST(ParamsValueTextTest, EveryFiniteFloatReadsBackFromItsText) {
  for (uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (uint32_t mantissa : {0u, 1u, 0x2aaaaau, 0x400001u, 0x7fffffu}) {
      for (uint32_t sign : {0u, 0x80000000u}) {
        const uint32_t bits = sign | exponent << 23 | mantissa;
        const std::string text = FormatFloatValue(FromBits(bits));
        float read = 0.0f;
        ASSERT_TRUE(ScanFloatValue(text, read)) << text;
        EXPECT_EQ(Bits(read), bits) << text;
        EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
      }
    }
  }
}

TEST(ParamsValueTextTest, FormatsUnsignedPlain) {
  EXPECT_EQ(FormatUnsignedValue(0), "0");
  EXPECT_EQ(FormatUnsignedValue(255), "255");
  EXPECT_EQ(FormatUnsignedValue(4294967295u), "4294967295");
}

// Restores the C locale however the test ends.
class CommaLocale {
 public:
  CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                             "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
        active_ = true;
        return;
      }
    }
    std::setlocale(LC_ALL, "C");
  }
  ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
  bool Active() const { return active_; }

 private:
  bool active_ = false;
};

TEST(ParamsValueTextTest, DecimalPointIgnoresTheProcessLocale) {
  CommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(FormatFloatValue(-1.33f), "-1.330000");
  float value = 0.0f;
  ASSERT_TRUE(ScanFloatValue("1.5", value));
  EXPECT_EQ(value, 1.5f);
  ASSERT_TRUE(ScanFloatValue("2,5", value));
  EXPECT_EQ(value, 2.0f);
}

}  // namespace
}  // namespace vexalon
