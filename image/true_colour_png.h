// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "image/png_writer.h"
#include "image/true_colour_image.h"

namespace vexalon {

// The PNG layout of a true-colour picture of that size and depth (8 or 16 bits a component),
// RGB or, with alpha, RGBA.
PngLayout TrueColourLayout(int width, int height, int depth, bool alpha = false);

// The whole picture as an RGB (or RGBA) PNG, compressed on `threads` threads (0: every processor
// the process may use); the bytes never depend on the thread count. A PngStreamWriter of the same
// layout, fed the same rows, writes the same file.
std::string EncodeTrueColourPng(const TrueColourImage& image, int threads = 0);

}  // namespace vexalon
