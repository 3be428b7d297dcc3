// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/tile_join.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/run_support.h"
#include "common/file_io.h"
#include "image/exr_file.h"
#include "image/packed_dib.h"
#include "image/picture_file.h"
#include "image/png_writer.h"
#include "image/true_colour_image.h"
#include "jobs/smooth_file.h"

namespace vexalon {

namespace {

bool Overlap(const TilePlacement& a, const TilePlacement& b) {
  return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
         b.Top < a.Top + a.Height;
}

std::string SizeText(const TilePlacement& p) {
  return std::to_string(p.PictureWidth) + "x" + std::to_string(p.PictureHeight);
}

// "indexed", "smooth (3 x 3 samples, 16 bits)", "lit (2 x 2 samples, 8 bits with alpha, scene
// 0123456789abcdef)".
std::string KindText(const TilePlacement& p) {
  if (p.Supersample == 0) return "indexed";
  const std::string samples =
      std::to_string(p.Supersample) + " x " + std::to_string(p.Supersample) + " samples, ";
  if (!p.Lit) return "smooth (" + samples + std::to_string(p.Depth) + " bits)";
  const std::string text = TileText(p);
  return "lit (" + samples + std::to_string(p.Depth) + " bits" + (p.Alpha ? " with alpha" : "") +
         ", scene " + text.substr(text.size() - 16) + ")";
}

// The kind of picture a tile is of, for the messages: indexed, smooth or lit.
int KindOf(const TilePlacement& p) {
  return p.Lit ? 2 : p.Supersample > 0 ? 1 : 0;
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
      const TilePlacement& a = first.Placement;
      const TilePlacement& b = header.Placement;
      if (KindOf(a) != KindOf(b)) {
        static const char* const kKinds[] = {"indexed", "smooth", "lit"};
        error = std::string("the tiles mix ") + kKinds[KindOf(a)] + " and " + kKinds[KindOf(b)] +
                " pictures: \"" + paths.front() + "\" is " + KindText(a) + ", \"" + path + "\" " +
                KindText(b);
        return false;
      }
      if (a.Supersample != b.Supersample || a.Depth != b.Depth || a.Alpha != b.Alpha ||
          a.Scene != b.Scene) {
        error = std::string("the tiles are ") + (a.Lit ? "lit" : "smooth") +
                " pictures of different kinds: \"" + paths.front() + "\" is " + KindText(a) +
                ", \"" + path + "\" " + KindText(b);
        return false;
      }
      if (header.HasTable != first.HasTable || header.Table != first.Table) {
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

namespace {

// Where the joined rows go, a band of rows at a time, from the top.
class PosterSink {
 public:
  virtual ~PosterSink() = default;
  // Rows of a band: what the sink takes best at once.
  virtual int BandRows() const = 0;
  virtual IoResult AddRows(int firstRow, const uint8_t* rows, int count) = 0;
  // After the last row: the poster in its place.
  virtual IoResult Finish() = 0;
};

// The poster as a PNG, compressed as it comes.
class PngPosterSink : public PosterSink {
 public:
  PngPosterSink(AtomicFileWriter& file, PngLayout layout, int threads)
      : file_(file), png_(std::move(layout), threads, [this](const char* data, std::size_t size) {
          written_ = file_.Write(data, size);
          return bool(written_);
        }) {}
  int BandRows() const override { return png_.BatchRows(); }
  IoResult AddRows(int, const uint8_t* rows, int count) override {
    png_.AddRows(rows, count);
    return written_;
  }
  IoResult Finish() override {
    png_.Finish();
    return written_ ? file_.Commit() : written_;
  }

 private:
  AtomicFileWriter& file_;
  IoResult written_;
  PngStreamWriter png_;
};

// The poster as a .bmp file, whose rows go bottom-up: each band at its place in the file. A
// device or pipe, written in order only, gets the header and the rows once the last has come:
// the bands are kept as they are read, so that a tile that claims more rows than it holds takes
// no memory for them and the reader gets no part of a poster.
class BmpPosterSink : public PosterSink {
 public:
  BmpPosterSink(AtomicFileWriter& file, int width, int height, const ColorTable& table)
      : file_(file),
        width_(width),
        height_(height),
        rowBytes_(DibRowBytes(width)),
        head_(BmpFileHead(width, height, table)) {
    if (file_.Seekable()) written_ = Write(head_);
  }
  int BandRows() const override { return int(std::max<std::size_t>(1, (1u << 20) / rowBytes_)); }
  IoResult AddRows(int firstRow, const uint8_t* rows, int count) override {
    if (!written_) return written_;
    // The band's last row comes first in the file.
    const std::size_t width = std::size_t(width_);
    std::vector<uint8_t> band(rowBytes_ * std::size_t(count), 0);
    for (int k = 0; k < count; ++k) {
      std::copy_n(rows + width * std::size_t(k), width,
                  band.begin() + std::ptrdiff_t(rowBytes_ * std::size_t(count - 1 - k)));
    }
    if (!file_.Seekable()) {
      kept_.push_back(std::move(band));
      return written_;
    }
    const std::size_t at = rowBytes_ * std::size_t(height_ - firstRow - count);
    written_ =
        file_.WriteAt(kBmpBitsOffset + at, reinterpret_cast<const char*>(band.data()), band.size());
    return written_;
  }
  IoResult Finish() override {
    if (written_ && !file_.Seekable()) {
      written_ = Write(head_);
      for (auto band = kept_.rbegin(); written_ && band != kept_.rend(); ++band) {
        written_ = Write(*band);
      }
    }
    return written_ ? file_.Commit() : written_;
  }

 private:
  IoResult Write(const std::vector<uint8_t>& bytes) {
    return file_.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  AtomicFileWriter& file_;
  int width_, height_;
  std::size_t rowBytes_;
  std::vector<uint8_t> head_;
  IoResult written_;
  std::vector<std::vector<uint8_t>> kept_;  // for a device or pipe: the bands from the top
};

// A smooth poster, written as a smooth picture's file is.
class SmoothPosterSink : public PosterSink {
 public:
  SmoothPosterSink(AtomicFileWriter& file, PictureFormat format, int width, int height, int depth,
                   bool alpha, int threads)
      : output_(file, format, width, height, depth, "", threads, alpha),
        rowBytes_(TrueColourImage::TrueColourRowBytes(width, depth, alpha ? 4 : 3)) {}
  int BandRows() const override { return int(std::max<std::size_t>(1, (1u << 20) / rowBytes_)); }
  IoResult AddRows(int firstRow, const uint8_t* rows, int count) override {
    SmoothPiece piece;
    piece.FirstRow = firstRow;
    piece.Rows = count;
    piece.Pixels.assign(rows, rows + rowBytes_ * std::size_t(count));
    output_.Take(piece);
    return IoResult::Success();  // a failed write is kept and reported by Finish
  }
  IoResult Finish() override { return output_.Finish(); }

 private:
  SmoothFileOutput output_;
  std::size_t rowBytes_;
};

// Joins the tiles band by band: a row of the poster is each tile's row that lies in it, read as
// the band needs it, so that only the tiles crossing a band are open, each at its next row.
// Returns 0 or the exit status after a message.
int JoinBands(const std::vector<std::string>& paths, const std::vector<TileHeader>& headers,
              std::size_t bytesPerPixel, PosterSink& sink) {
  const TilePlacement& picture = headers.front().Placement;
  std::vector<std::size_t> byTop(headers.size());
  for (std::size_t n = 0; n < byTop.size(); ++n) byTop[n] = n;
  std::sort(byTop.begin(), byTop.end(), [&](std::size_t a, std::size_t b) {
    return headers[a].Placement.Top < headers[b].Placement.Top;
  });
  std::vector<TileRowReader> readers(headers.size());
  std::vector<std::size_t> open;  // the tiles crossing the current row
  std::size_t next = 0;           // in byTop: the first tile not yet opened
  const std::size_t rowBytes = std::size_t(picture.PictureWidth) * bytesPerPixel;
  const int bandRows = std::min(sink.BandRows(), picture.PictureHeight);
  std::vector<uint8_t> band(rowBytes * std::size_t(bandRows));
  std::string error;
  for (int top = 0; top < picture.PictureHeight; top += bandRows) {
    const int rows = std::min(bandRows, picture.PictureHeight - top);
    for (int y = top; y < top + rows; ++y) {
      for (; next < byTop.size() && headers[byTop[next]].Placement.Top == y; ++next) {
        const std::size_t tile = byTop[next];
        if (!readers[tile].Open(paths[tile], headers[tile], error)) return Fail(kBadInput, error);
        open.push_back(tile);
      }
      uint8_t* row = band.data() + rowBytes * std::size_t(y - top);
      for (std::size_t k = 0; k < open.size();) {
        const std::size_t tile = open[k];
        const TilePlacement& place = headers[tile].Placement;
        if (!readers[tile].ReadRow(row + std::size_t(place.Left) * bytesPerPixel, error)) {
          return Fail(kBadInput, error);
        }
        if (y + 1 < place.Top + place.Height) {
          ++k;
          continue;
        }
        if (!readers[tile].Finish(error)) return Fail(kBadInput, error);
        open.erase(open.begin() + std::ptrdiff_t(k));
      }
    }
    const IoResult added = sink.AddRows(top, band.data(), rows);
    if (!added) return Fail(kWriteFailed, added.Message);
  }
  const IoResult finished = sink.Finish();
  if (!finished) return Fail(kWriteFailed, finished.Message);
  return 0;
}

}  // namespace

// A poster that is one of its own tiles would be overwritten while it is read.
bool PosterIsATile(const std::string& posterPath, const std::vector<std::string>& tilePaths,
                   std::string& error) {
  for (const std::string& tile : tilePaths) {
    if (SameFile(posterPath, tile)) {
      error = "the poster \"" + posterPath + "\" is one of the tiles (\"" + tile + "\")";
      return true;
    }
  }
  return false;
}

int RunJoin(const std::string& posterPath, const OutputFormat& format,
            const std::vector<std::string>& tilePaths, int threads) {
  std::string error;
  const std::size_t exrTiles =
      std::size_t(std::count_if(tilePaths.begin(), tilePaths.end(),
                                [](const std::string& path) { return LooksLikeExr(path); }));
  if (exrTiles > 0 || format.Kind == OutputKind::Passes) {
    if (exrTiles == tilePaths.size() && format.Kind == OutputKind::Passes)
      return JoinExrTiles(posterPath, tilePaths, threads);
    if (exrTiles == tilePaths.size()) {
      error = "OpenEXR tiles join into an OpenEXR poster: give -o POSTER.exr";
    } else if (exrTiles > 0) {
      error = "the tiles mix OpenEXR and PNG files: join each kind into a poster of its own";
    } else {
      error =
          "an OpenEXR poster is joined from the OpenEXR tiles of a lit picture (--region "
          "X,Y,W,H -o TILE.exr), and these are PNG tiles";
    }
    return Fail(kBadInput, error);
  }
  std::vector<TileHeader> headers;
  if (!ReadHeaders(tilePaths, headers, error)) return Fail(kBadInput, error);
  std::vector<TilePlacement> places;
  for (const TileHeader& header : headers) places.push_back(header.Placement);
  if (!TilesCoverPicture(places, tilePaths, error)) return Fail(kBadInput, error);
  if (PosterIsATile(posterPath, tilePaths, error)) return Fail(kBadInput, error);

  const TilePlacement& picture = places.front();
  const PictureFormat pictureFormat = format.Picture;
  if (picture.Alpha && pictureFormat == PictureFormat::Bmp) {
    error =
        "the tiles have an alpha channel (a transparent background), which a BMP file has "
        "not: give -o POSTER.png";
    return Fail(kBadInput, error);
  }
  if (picture.Supersample > 0 && !SmoothFormatTakes(format, picture.Depth, error)) {
    return Fail(kBadInput, error);
  }
  AtomicFileWriter file;
  const IoResult opened = file.Open(posterPath);
  if (!opened) return Fail(kWriteFailed, opened.Message);
  std::unique_ptr<PosterSink> sink;
  std::size_t pixelBytes = 1;
  if (picture.Supersample > 0) {
    pixelBytes = (picture.Alpha ? 4u : 3u) * std::size_t(picture.Depth / 8);
    sink = std::make_unique<SmoothPosterSink>(file, pictureFormat, picture.PictureWidth,
                                              picture.PictureHeight, picture.Depth, picture.Alpha,
                                              threads);
  } else if (pictureFormat == PictureFormat::Bmp) {
    sink = std::make_unique<BmpPosterSink>(file, picture.PictureWidth, picture.PictureHeight,
                                           headers.front().Table);
  } else {
    PngLayout layout;
    layout.Width = picture.PictureWidth;
    layout.Height = picture.PictureHeight;
    layout.Palette = headers.front().Table;
    sink = std::make_unique<PngPosterSink>(file, layout, threads);
  }
  const int status = JoinBands(tilePaths, headers, pixelBytes, *sink);
  if (status != 0) return status;
  ShowJoined(tilePaths.size(), picture, posterPath);
  return 0;
}

void ShowJoined(std::size_t tiles, const TilePlacement& picture, const std::string& posterPath) {
  std::fprintf(stderr, "Joined %zu tiles into the %s picture %s\n", tiles,
               SizeText(picture).c_str(), posterPath.c_str());
}

}  // namespace vexalon
