// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "common/io_result.h"
#include "image/indexed_image.h"

namespace vexalon {

// Palette files are CR LF text in one of two layouts, chosen by the file name alone: a name
// ending in "PAL" (any letter case, with or without a dot) is a JASC palette ("JASC-PAL",
// "0100", "256", then 256 entry lines); any other is a Fractint map (the 256 entry lines).
// An entry line is "red green blue" in decimal.
bool IsJascPalettePath(const std::string& path);

// Reads entry lines into table as a text-mode stream would deliver them. For JASC, the first
// three lines are skipped unread. Each of the next 256 lines goes to the next entry: an empty
// line (and every line after the end of the text) keeps the entry; any other line scans up to
// three signed numbers, and a number the scan does not reach keeps the value of an earlier line
// (0 at first). Each value is taken modulo 256. Only the first 127 characters of a line are
// scanned; the rest of a longer line is skipped. A NUL ends a line's text and a Ctrl-Z ends the
// whole text, as on the systems that wrote these files.
void ReadPalette(const std::string& fileBytes, bool jasc, ColorTable& table);

// The file's text with CR LF line ends.
std::string FormatPalette(const ColorTable& table, bool jasc);

// Reads the file named by path in the layout its name gives. On failure the result carries the
// system's reason and table is unchanged. Only the lines that the entries need are read.
IoResult LoadPaletteFile(const std::string& path, ColorTable& table);

// Replaces the file atomically with the table in the layout its name gives.
IoResult SavePaletteFile(const std::string& path, const ColorTable& table);

}  // namespace vexalon
