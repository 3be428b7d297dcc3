// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/tile_join.h"

#include <memory>
#include <new>

#include "common/file_io.h"
#include "image/picture_file.h"
#include "tools/run_support.h"

namespace vexalon {

namespace {

bool Overlap(const TilePlacement& a, const TilePlacement& b) {
  return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
         b.Top < a.Top + a.Height;
}

std::string SizeText(const TilePlacement& p) {
  return std::to_string(p.PictureWidth) + "x" + std::to_string(p.PictureHeight);
}

// Every tile read up to its pixels, and the tiles' agreement on the picture.
bool ReadHeaders(const std::vector<std::string>& paths, std::vector<TileHeader>& headers,
                 std::string& error) {
  for (const std::string& path : paths) {
    TileHeader header;
    if (!ReadTileHeader(path, header, error)) return false;
    if (!headers.empty()) {
      const TileHeader& first = headers.front();
      if (header.Placement.PictureWidth != first.Placement.PictureWidth ||
          header.Placement.PictureHeight != first.Placement.PictureHeight) {
        error = "the tiles belong to pictures of different sizes: \"" + paths.front() +
                "\" to one of " + SizeText(first.Placement) + ", \"" + path + "\" to one of " +
                SizeText(header.Placement);
        return false;
      }
      if (header.Table != first.Table) {
        error = "the tiles have different palettes: \"" + paths.front() + "\" and \"" + path + "\"";
        return false;
      }
    }
    headers.push_back(header);
  }
  return true;
}

}  // namespace

bool TilesCoverPicture(const std::vector<TilePlacement>& tiles,
                       const std::vector<std::string>& names, std::string& error) {
  uint64_t area = 0;
  for (std::size_t a = 0; a < tiles.size(); ++a) {
    area += uint64_t(tiles[a].Width) * uint64_t(tiles[a].Height);
    for (std::size_t b = 0; b < a; ++b) {
      if (Overlap(tiles[a], tiles[b])) {
        error = "the tiles \"" + names[b] + "\" and \"" + names[a] + "\" overlap";
        return false;
      }
    }
  }
  // Tiles within the picture that do not overlap cover it when their areas add up to its area.
  const uint64_t picture = uint64_t(tiles.front().PictureWidth) * tiles.front().PictureHeight;
  if (area != picture) {
    error = "the tiles leave a gap: they cover " + std::to_string(area) + " of the " +
            std::to_string(picture) + " pixels of the " + SizeText(tiles.front()) + " picture";
    return false;
  }
  return true;
}

int RunJoin(const std::string& posterPath, const std::vector<std::string>& tilePaths) {
  std::string error;
  std::vector<TileHeader> headers;
  if (!ReadHeaders(tilePaths, headers, error)) return Fail(kBadInput, error);
  std::vector<TilePlacement> places;
  for (const TileHeader& header : headers) places.push_back(header.Placement);
  if (!TilesCoverPicture(places, tilePaths, error)) return Fail(kBadInput, error);

  std::unique_ptr<IndexedImage> poster;
  try {
    poster =
        std::make_unique<IndexedImage>(places.front().PictureWidth, places.front().PictureHeight);
  } catch (const std::bad_alloc&) {
    return Fail(kBadInput, "cannot allocate a picture of " + SizeText(places.front()) + " pixels");
  }
  poster->SetTable(headers.front().Table);
  for (std::size_t n = 0; n < tilePaths.size(); ++n) {
    if (!ReadTilePixels(tilePaths[n], headers[n], *poster, error)) return Fail(kBadInput, error);
  }
  const IoResult written =
      SavePictureFile(posterPath, *poster, PictureFormatOf(posterPath, PictureFormat::Png));
  if (!written) return Fail(kWriteFailed, written.Message);
  std::fprintf(stderr, "Joined %zu tiles into the %s picture %s\n", tilePaths.size(),
               SizeText(places.front()).c_str(), posterPath.c_str());
  return 0;
}

}  // namespace vexalon
