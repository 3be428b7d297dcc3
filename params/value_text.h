// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace vexalon {

// Value texts of a parameter file, converted as printf and scanf do in the C
// locale whatever locale the process runs in.

// printf "%f" of the value widened to double ("-1.330000"; large values print
// all their digits, never an exponent) whenever that text reads back to the
// same float. A float that six decimals cannot hold (a zoomed box, say) gets
// the fewest further decimals that bring it back: "0.0000004", never an
// exponent, so every reader of fixed-point text still takes it. Infinity is
// kInfinityText (with a "-" before it for minus infinity), which reads back as
// that infinity; NaN, which no decimal text gives back, keeps its "%f" text
// "nan" (a parameter file refuses to hold it).
std::string FormatFloatValue(float value);

// 2^128 with six decimals: the first power of two past the largest float, which
// every reader of a float (the nearest float of the decimal, or of its nearest
// double) takes as infinity. Its 39 digits are as long as the largest float's.
inline constexpr char kInfinityText[] = "340282366920938463463374607431768211456.000000";

// The most decimals FormatFloatValue writes: floats lie at least 2^-149 apart,
// so 45 decimals (10^-45 < 2^-149) always single one out.
inline constexpr int kMostFloatDecimals = 45;

// printf "%u": "200".
std::string FormatUnsignedValue(unsigned value);

// scanf "%f": after white space, the longest prefix that is a signed decimal
// number with optional fraction and exponent, rounded to the nearest float
// ("12abc" gives 12, "1e" gives 1). Too large a magnitude gives infinity, too
// small zero. Returns false and leaves value alone when no number starts the
// text; infinity, NaN and hexadecimal forms are not numbers here.
bool ScanFloatValue(const std::string& text, float& value);

// ScanFloatValue of a text that holds the number and nothing after it: "0.5" and " 2e1", but
// neither "0.5x" nor "0,5" nor "".
bool ScanWholeFloatValue(const std::string& text, float& value);

// scanf "%u" as glibc does it on a 64-bit system: after white space, an
// optional sign and decimal digits. The number saturates at 2^64 - 1, a "-"
// negates it modulo 2^64, and the result keeps its low 32 bits ("-1" gives
// 4294967295). Returns false and leaves value alone when there are no digits.
bool ScanUnsignedValue(const std::string& text, uint32_t& value);

}  // namespace vexalon
