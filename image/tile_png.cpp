// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/tile_png.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace vexalon {

const char kTileKeyword[] = "Vexalon tile";

namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kHeaderChunkBytes = 4 + 4 + 13 + 4;  // length, type, IHDR data, CRC
constexpr png_alloc_size_t kLargestChunk = 1 << 20;        // but the image data, which is streamed

void AppendUint32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::string Chunk(const char type[5], const std::string& data) {
  std::string chunk;
  AppendUint32(chunk, static_cast<uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  chunk += typed;
  AppendUint32(chunk, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                  static_cast<uInt>(typed.size()))));
  return chunk;
}

// What one pass over a tile file found, kept in plain fields: libpng reports errors by
// longjmp, which must skip no destructor.
struct RawTile {
  png_uint_32 Width, Height;
  int Depth, ColorType, Interlace;
  int PaletteEntries;
  png_color Palette[256];
  bool HasOffset;
  png_int_32 OffsetX, OffsetY;
  int OffsetUnit;
  bool HasText;
  char Text[128];
  char Error[256];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* raw = static_cast<RawTile*>(png_get_error_ptr(png));
  std::snprintf(raw->Error, sizeof raw->Error, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void TakeHeader(png_structp png, png_infop info, RawTile& raw) {
  png_get_IHDR(png, info, &raw.Width, &raw.Height, &raw.Depth, &raw.ColorType, &raw.Interlace,
               nullptr, nullptr);
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, info, &palette, &raw.PaletteEntries) == 0) raw.PaletteEntries = 0;
  if (raw.PaletteEntries > 0 && raw.PaletteEntries <= 256) {
    std::memcpy(raw.Palette, palette, sizeof(png_color) * std::size_t(raw.PaletteEntries));
  }
  raw.HasOffset =
      png_get_oFFs(png, info, &raw.OffsetX, &raw.OffsetY, &raw.OffsetUnit) & PNG_INFO_oFFs;
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  for (int n = 0; n < count; ++n) {
    if (std::strcmp(texts[n].key, kTileKeyword) != 0 || texts[n].text_length >= sizeof raw.Text)
      continue;
    std::memcpy(raw.Text, texts[n].text, texts[n].text_length);
    raw.Text[texts[n].text_length] = '\0';
    raw.HasText = true;
  }
}

// One pass over the file: the header always; with a picture, also the rows, which go to the
// picture at (left, top) when the header is that of an 8-bit palette tile of the expected size.
bool ReadRaw(std::FILE* file, RawTile& raw, IndexedImage* picture, int left, int top, uint8_t* row,
             png_uint_32 rowWidth, png_uint_32 rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &raw, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // A tile's chunks are small: a damaged length must not make the reader take gigabytes.
  png_set_chunk_malloc_max(png, kLargestChunk);
  png_set_user_limits(png, IndexedImage::kMaxSide, IndexedImage::kMaxSide);
  png_init_io(png, file);
  png_read_info(png, info);
  TakeHeader(png, info, raw);
  if (picture) {
    if (raw.Width != rowWidth || raw.Height != rows || raw.Depth != 8 ||
        raw.ColorType != PNG_COLOR_TYPE_PALETTE || raw.Interlace != PNG_INTERLACE_NONE) {
      std::snprintf(raw.Error, sizeof raw.Error, "it changed since it was first read");
      png_destroy_read_struct(&png, &info, nullptr);
      return false;
    }
    for (png_uint_32 y = 0; y < raw.Height; ++y) {
      png_read_row(png, row, nullptr);
      for (png_uint_32 x = 0; x < raw.Width; ++x) {
        picture->SetPixel(left + int(x), top + int(y), row[x]);
      }
    }
    png_read_end(png, nullptr);  // checks the rest of the file as well
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

uint32_t BigEndian(const unsigned char* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// Walks the chunks after the signature without reading their data: every chunk must fit in the
// file, and every chunk but the image data must be small. The reader would otherwise take as
// much memory as a damaged length asks for before it finds the file too short.
bool ChunksFit(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  long at = long(kSignatureBytes);
  while (at < size) {
    unsigned char header[8];
    if (std::fseek(file, at, SEEK_SET) != 0 || std::fread(header, 1, 8, file) != 8) return false;
    const uint32_t length = BigEndian(header);
    const bool imageData = std::memcmp(header + 4, "IDAT", 4) == 0;
    if ((!imageData && length > kLargestChunk) || long(length) > size - at - 12) return false;
    at += 12 + long(length);
  }
  return true;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool ReadFile(const std::string& path, RawTile& raw, IndexedImage* picture,
              const TilePlacement& place, std::string& error) {
  std::vector<uint8_t> row(picture ? std::size_t(place.Width) : 0);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot read \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  unsigned char signature[kSignatureBytes];
  if (std::fread(signature, 1, kSignatureBytes, file.get()) != kSignatureBytes ||
      png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
    error = "\"" + path + "\" is not a tile: it is no PNG file";
    return false;
  }
  if (!ChunksFit(file.get())) {
    error = "\"" + path + "\" is not a tile: it is a damaged PNG file";
    return false;
  }
  std::rewind(file.get());
  std::memset(&raw, 0, sizeof raw);
  if (!ReadRaw(file.get(), raw, picture, place.Left, place.Top, row.data(),
               png_uint_32(place.Width), png_uint_32(place.Height))) {
    error = "cannot read the tile \"" + path + "\": " + raw.Error;
    return false;
  }
  return true;
}

bool ParseTileText(const char* text, TilePlacement& placement) {
  TilePlacement p;
  if (std::sscanf(text, "region %d,%d,%d,%d of %dx%d", &p.Left, &p.Top, &p.Width, &p.Height,
                  &p.PictureWidth, &p.PictureHeight) != 6) {
    return false;
  }
  if (TileText(p) != text) return false;  // the one way of writing it: no signs, no zeros
  placement = p;
  return true;
}

// The placement the header describes, if it is a tile's.
bool CheckHeader(const RawTile& raw, const std::string& path, TileHeader& header,
                 std::string& error) {
  const std::string notTile = "\"" + path + "\" is not a tile: ";
  if (raw.Depth != 8 || raw.ColorType != PNG_COLOR_TYPE_PALETTE || raw.PaletteEntries != 256 ||
      raw.Interlace != PNG_INTERLACE_NONE) {
    error = notTile + "it is no 8-bit PNG with a palette of 256 colours";
    return false;
  }
  TilePlacement p;
  if (!raw.HasText || !ParseTileText(raw.Text, p)) {
    error = notTile + "it has no \"" + kTileKeyword + "\" text with its place";
    return false;
  }
  const bool fits =
      p.Width >= 1 && p.Height >= 1 && p.Left >= 0 && p.Top >= 0 &&
      p.PictureWidth <= IndexedImage::kMaxSide && p.PictureHeight <= IndexedImage::kMaxSide &&
      int64_t(p.Left) + p.Width <= p.PictureWidth && int64_t(p.Top) + p.Height <= p.PictureHeight;
  if (!fits || !raw.HasOffset || raw.OffsetUnit != PNG_OFFSET_PIXEL || raw.OffsetX != p.Left ||
      raw.OffsetY != p.Top || raw.Width != png_uint_32(p.Width) ||
      raw.Height != png_uint_32(p.Height)) {
    error = notTile + "its place, offset and size disagree";
    return false;
  }
  header.Placement = p;
  for (int n = 0; n < 256; ++n) {
    header.Table[n] = {raw.Palette[n].red, raw.Palette[n].green, raw.Palette[n].blue};
  }
  return true;
}

}  // namespace

std::string TileText(const TilePlacement& p) {
  return "region " + std::to_string(p.Left) + "," + std::to_string(p.Top) + "," +
         std::to_string(p.Width) + "," + std::to_string(p.Height) + " of " +
         std::to_string(p.PictureWidth) + "x" + std::to_string(p.PictureHeight);
}

std::string AddTilePlacement(const std::string& png, const TilePlacement& placement) {
  std::string offset;
  AppendUint32(offset, static_cast<uint32_t>(placement.Left));
  AppendUint32(offset, static_cast<uint32_t>(placement.Top));
  offset += static_cast<char>(PNG_OFFSET_PIXEL);
  const std::string text = std::string(kTileKeyword) + '\0' + TileText(placement);
  const std::size_t at = kSignatureBytes + kHeaderChunkBytes;
  return png.substr(0, at) + Chunk("oFFs", offset) + Chunk("tEXt", text) + png.substr(at);
}

bool ReadTileHeader(const std::string& path, TileHeader& header, std::string& error) {
  RawTile raw;
  return ReadFile(path, raw, nullptr, TilePlacement{}, error) &&
         CheckHeader(raw, path, header, error);
}

bool ReadTilePixels(const std::string& path, const TileHeader& header, IndexedImage& picture,
                    std::string& error) {
  RawTile raw;
  if (!ReadFile(path, raw, &picture, header.Placement, error)) {
    return false;
  }
  TileHeader again;
  if (!CheckHeader(raw, path, again, error)) return false;
  if (std::memcmp(&again.Placement, &header.Placement, sizeof again.Placement) != 0 ||
      again.Table != header.Table) {
    error = "the tile \"" + path + "\" changed since it was first read";
    return false;
  }
  return true;
}

}  // namespace vexalon
