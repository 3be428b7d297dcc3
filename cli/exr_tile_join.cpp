// SPDX-License-Identifier: GPL-3.0-or-later
// The OpenEXR tiles of a lit picture joined into its OpenEXR poster, band by band.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/run_support.h"
#include "cli/tile_join.h"
#include "common/file_io.h"
#include "common/usable_cpus.h"
#include "jobs/lit_file.h"
#include "lit/lit_exr.h"

namespace vexalon {

namespace {

// Poster rows a band holds: a whole number of the files' 16-row blocks, about 16 MiB of
// floats, whatever the picture's size.
int ExrBandRows(int width, std::size_t channels) {
  const std::size_t row = std::size_t(width) * channels * sizeof(float);
  return int(std::max<std::size_t>(1, (std::size_t(16) << 20) / row / 16) * 16);
}

// Every tile read up to its pixels, and the tiles' agreement on the picture.
bool ReadExrHeaders(const std::vector<std::string>& paths, std::vector<ExrTileHeader>& headers,
                    std::string& error) {
  for (const std::string& path : paths) {
    ExrTileHeader header;
    if (!ReadExrTileHeader(path, header, error)) return false;
    if (!headers.empty()) {
      const TilePlacement& a = headers.front().Placement;
      const TilePlacement& b = header.Placement;
      if (a.PictureWidth != b.PictureWidth || a.PictureHeight != b.PictureHeight) {
        error = "the tiles belong to pictures of different sizes: \"" + paths.front() +
                "\" and \"" + path + "\"";
        return false;
      }
      if (a.Supersample != b.Supersample || a.Scene != b.Scene) {
        error = "the tiles are lit pictures of different scenes or samples: \"" + paths.front() +
                "\" (" + TileText(a) + ") and \"" + path + "\" (" + TileText(b) + ")";
        return false;
      }
    }
    headers.push_back(header);
  }
  return true;
}

// Copies the rows of each tile that lie in the band into the band's planes, opening each tile as
// the band first reaches it and closing it after its last row.
class ExrBands {
 public:
  ExrBands(const std::vector<std::string>& paths, const std::vector<ExrTileHeader>& headers)
      : paths_(paths), headers_(headers), readers_(headers.size()) {}

  bool Fill(int top, int rows, int width, std::vector<std::vector<float>>& planes,
            std::string& error) {
    const std::vector<std::string>& names = LitExrChannels();
    for (std::size_t t = 0; t < headers_.size(); ++t) {
      const TilePlacement& place = headers_[t].Placement;
      const int first = std::max(top, place.Top);
      const int last = std::min(top + rows, place.Top + place.Height);
      if (first >= last) continue;
      if (first == place.Top) {
        ExrFileHeader again;
        if (!readers_[t].Open(paths_[t], again, error)) return false;
        if (again.Layout.Texts != headers_[t].File.Layout.Texts ||
            again.Layout.Channels != headers_[t].File.Layout.Channels) {
          error = "the tile \"" + paths_[t] + "\" changed since it was first read";
          return false;
        }
      }
      const std::size_t count = std::size_t(place.Width) * std::size_t(last - first);
      scratch_.resize(names.size());
      std::vector<float*> into;
      for (auto& plane : scratch_) {
        plane.resize(count);
        into.push_back(plane.data());
      }
      if (!readers_[t].ReadRows(first - place.Top, last - first, names, into.data(), error))
        return false;
      for (std::size_t c = 0; c < names.size(); ++c) {
        for (int y = first; y < last; ++y) {
          std::copy_n(scratch_[c].begin() +
                          std::ptrdiff_t(std::size_t(place.Width) * std::size_t(y - first)),
                      place.Width,
                      planes[c].begin() + std::ptrdiff_t(std::size_t(width) * std::size_t(y - top) +
                                                         std::size_t(place.Left)));
        }
      }
      if (last == place.Top + place.Height) readers_[t].Close();
    }
    return true;
  }

 private:
  const std::vector<std::string>& paths_;
  const std::vector<ExrTileHeader>& headers_;
  std::vector<ExrRowReader> readers_;
  std::vector<std::vector<float>> scratch_;
};

}  // namespace

int JoinExrTiles(const std::string& posterPath, const std::vector<std::string>& tilePaths,
                 int threads) {
  std::string error;
  std::vector<ExrTileHeader> headers;
  if (!ReadExrHeaders(tilePaths, headers, error)) return Fail(kBadInput, error);
  std::vector<TilePlacement> places;
  for (const ExrTileHeader& header : headers) places.push_back(header.Placement);
  if (!TilesCoverPicture(places, tilePaths, error)) return Fail(kBadInput, error);
  if (PosterIsATile(posterPath, tilePaths, error)) return Fail(kBadInput, error);

  const TilePlacement& picture = places.front();
  const int width = picture.PictureWidth, height = picture.PictureHeight;
  AtomicFileWriter file;
  const IoResult opened = file.Open(posterPath);
  if (!opened) return Fail(kWriteFailed, opened.Message);
  ExrFileOutput poster(file, LitExrLayout(width, height, nullptr),
                       threads > 0 ? threads : UsableCpuCount());
  const std::size_t channels = LitExrChannels().size();
  const int bandRows = std::min(ExrBandRows(width, channels), height);
  std::vector<std::vector<float>> band(
      channels, std::vector<float>(std::size_t(width) * std::size_t(bandRows)));
  ExrBands bands(tilePaths, headers);
  for (int top = 0; top < height; top += bandRows) {
    const int rows = std::min(bandRows, height - top);
    if (!bands.Fill(top, rows, width, band, error)) return Fail(kBadInput, error);
    std::vector<const float*> planes;
    for (const auto& plane : band) planes.push_back(plane.data());
    poster.Take(planes.data(), rows);
  }
  const IoResult written = poster.Finish();
  if (!written) return Fail(kWriteFailed, written.Message);
  ShowJoined(tilePaths.size(), picture, posterPath);
  return 0;
}

}  // namespace vexalon
