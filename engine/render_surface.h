// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vexalon {

// Where a renderer draws. Every call goes to the image and, on the desktop, at
// once to the window as well. Rows count from the top of the image.
class RenderSurface {
 public:
  virtual ~RenderSurface() = default;

  virtual void SetPixel(int column, int row, uint8_t index) = 0;

  // Columns left..right-1 and rows top..bottom-1 become index, clipped to the image.
  virtual void FillBlock(int left, int top, int right, int bottom, uint8_t index) = 0;

  // The first colour-table entry whose colour equals the pixel's colour: for a
  // pixel of index n that is n, unless a lower entry holds the same colour.
  virtual int ReadBack(int column, int row) const = 0;

  // What ReadBack gives for a pixel of this index as the colour table stands
  // now, or -1 when the surface cannot tell. Lets the edge trace be worked out
  // ahead of its drawing; the trace still reads every border back itself.
  virtual int ReadBackOf(uint8_t /*index*/) const { return -1; }
};

}  // namespace vexalon
