// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>
#include <memory>
#include <vector>

#include "desktop/lit_calculation.h"
#include "image/true_colour_image.h"
#include "lit/lit_picture.h"

namespace vexalon {

// The lit picture the window shows: the tiles the calculation thread drew last, each where it
// belongs, and their colours in one picture for the screen. A tile not yet drawn shows the
// colour the picture was cleared to. What is saved or copied is what is shown.
class LitScreen {
 public:
  // A cleared picture of this size; nothing is drawn.
  void Reset(int width, int height, QRgb clear);
  bool IsFor(int width, int height) const {
    return picture_.width() == width && picture_.height() == height;
  }

  // The tiles take their places; returns the part of the picture they cover.
  QRect Show(const std::vector<std::shared_ptr<const LitTile>>& tiles);

  // Red, green, blue and opacity, 8 bits each, not premultiplied.
  const QImage& Picture() const { return picture_; }
  // How many tiles of a full picture (not a draft's) are shown, and whether every tile has
  // been drawn.
  int DrawnTiles() const;
  bool Complete() const;
  // Whether the tiles shown are of a transparent background.
  bool Transparent() const;

  // The passes of rows top .. top + rows - 1 (zeros where nothing was drawn).
  LitPicture Band(int top, int rows) const;
  // The colours of the picture, with the coverage as opacity when `alpha`.
  TrueColourImage Colours(bool alpha) const;

 private:
  QImage picture_;
  int across_ = 0, down_ = 0;
  std::vector<std::shared_ptr<const LitTile>> tiles_;  // by place, row by row
};

}  // namespace vexalon
