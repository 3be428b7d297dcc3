// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/lit_screen.h"

#include <algorithm>
#include <cstring>

#include "lit/lit_output.h"

namespace vexalon {

void LitScreen::Reset(int width, int height, QRgb clear) {
  picture_ = QImage(width, height, QImage::Format_RGBA8888);
  picture_.fill(QColor::fromRgb(clear));
  across_ = (width + kLitTile - 1) / kLitTile;
  down_ = (height + kLitTile - 1) / kLitTile;
  tiles_.assign(std::size_t(across_) * std::size_t(down_), nullptr);
}

QRect LitScreen::Show(const std::vector<std::shared_ptr<const LitTile>>& tiles) {
  QRect shown;
  for (const std::shared_ptr<const LitTile>& tile : tiles) {
    const LitRegion& r = tile->Passes.Region;
    // A tile of another picture's size (a run that ended before a resize) is left out.
    if (r.Left % kLitTile || r.Top % kLitTile || r.Left + r.Width > picture_.width() ||
        r.Top + r.Height > picture_.height())
      continue;
    tiles_[std::size_t(r.Top / kLitTile) * std::size_t(across_) + std::size_t(r.Left / kLitTile)] =
        tile;
    const TrueColourImage& colours = tile->Colours;
    for (int row = 0; row < r.Height; ++row) {
      const uint8_t* from = colours.Row(row);
      uint8_t* to = picture_.scanLine(r.Top + row) + 4 * std::size_t(r.Left);
      if (colours.HasAlpha()) {
        std::memcpy(to, from, 4 * std::size_t(r.Width));
        continue;
      }
      for (int column = 0; column < r.Width; ++column, from += 3, to += 4) {
        to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
      }
    }
    shown |= QRect(r.Left, r.Top, r.Width, r.Height);
  }
  return shown;
}

int LitScreen::DrawnTiles() const {
  return int(std::count_if(tiles_.begin(), tiles_.end(),
                           [](const auto& tile) { return tile && !tile->Draft; }));
}

bool LitScreen::Complete() const {
  return !tiles_.empty() && std::all_of(tiles_.begin(), tiles_.end(),
                                        [](const auto& tile) { return tile != nullptr; });
}

bool LitScreen::Transparent() const {
  for (const auto& tile : tiles_) {
    if (tile) return tile->Colours.HasAlpha();
  }
  return false;
}

LitPicture LitScreen::Band(int top, int rows) const {
  LitPicture band({0, top, picture_.width(), rows});
  for (const auto& tile : tiles_) {
    if (!tile) continue;
    const LitPicture& passes = tile->Passes;
    const LitRegion& r = passes.Region;
    const int first = std::max(top, r.Top), last = std::min(top + rows, r.Top + r.Height);
    for (int row = first; row < last; ++row) {
      for (int pass = 0; pass < LitPicture::kPasses; ++pass) {
        std::memcpy(band.Planes[pass].data() + band.Offset(r.Left, row - top),
                    passes.Planes[pass].data() + passes.Offset(0, row - r.Top),
                    sizeof(float) * std::size_t(r.Width));
      }
    }
  }
  return band;
}

TrueColourImage LitScreen::Colours(bool alpha) const {
  return LitToTrueColour(Band(0, picture_.height()), 8, alpha);
}

}  // namespace vexalon
