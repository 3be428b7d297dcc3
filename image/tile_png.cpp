// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/tile_png.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/file_io.h"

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
  uint64_t ImageDataBytes;  // of the IDAT chunks, compressed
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

uint32_t BigEndian(const unsigned char* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// Walks the chunks after the signature without reading their data: every chunk must fit in the
// file, and every chunk but the image data must be small. The reader would otherwise take as
// much memory as a damaged length asks for before it finds the file too short. Adds up the
// bytes of the image data.
bool ChunksFit(std::FILE* file, uint64_t& imageDataBytes) {
  imageDataBytes = 0;
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  long at = long(kSignatureBytes);
  while (at < size) {
    unsigned char header[8];
    if (std::fseek(file, at, SEEK_SET) != 0 || std::fread(header, 1, 8, file) != 8) return false;
    const uint32_t length = BigEndian(header);
    const bool imageData = std::memcmp(header + 4, "IDAT", 4) == 0;
    if ((!imageData && length > kLargestChunk) || long(length) > size - at - 12) return false;
    if (imageData) imageDataBytes += length;
    at += 12 + long(length);
  }
  return true;
}

// The file opened for one pass, at its start: a regular file (a pipe or device could block the
// reader or give other bytes on the second pass), a PNG, its chunks within the file.
std::FILE* OpenTile(const std::string& path, uint64_t& imageDataBytes, std::string& error) {
  const int fd = OpenForReading(path);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    error = "cannot read \"" + path + "\": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    error = "\"" + path + "\" is not a tile: it is no regular file";
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    error = "cannot read \"" + path + "\": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  unsigned char signature[kSignatureBytes];
  if (std::fread(signature, 1, kSignatureBytes, file) != kSignatureBytes ||
      png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
    error = "\"" + path + "\" is not a tile: it is no PNG file";
  } else if (!ChunksFit(file, imageDataBytes)) {
    error = "\"" + path + "\" is not a tile: it is a damaged PNG file";
  } else {
    std::rewind(file);
    return file;
  }
  std::fclose(file);
  return nullptr;
}

// Whether the compressed image data can hold the rows the header claims: deflate packs at most
// 258 bytes into 2 bits, 1032 to a byte. A reader of the tile (a poster into a pipe keeps every
// row) must not take memory for a size that the file cannot hold.
bool DataCanHold(const RawTile& raw) {
  const uint64_t samples = raw.ColorType == PNG_COLOR_TYPE_RGBA  ? 4
                           : raw.ColorType == PNG_COLOR_TYPE_RGB ? 3
                                                                 : 1;
  const uint64_t rowBytes = 1 + uint64_t(raw.Width) * samples * uint64_t(raw.Depth / 8);
  const uint64_t rawBytes = uint64_t(raw.Height) * rowBytes;
  constexpr uint64_t kDeflateRatio = 1032, kStreamBytes = 64;  // and the stream's own bytes
  return raw.ImageDataBytes * kDeflateRatio + kStreamBytes * kDeflateRatio >= rawBytes;
}

// The placement the header describes, if it is a tile's.
bool CheckHeader(const RawTile& raw, const std::string& path, TileHeader& header,
                 std::string& error) {
  const std::string notTile = "\"" + path + "\" is not a tile: ";
  TilePlacement p;
  const bool placed = raw.HasText && ParseTileText(std::string(raw.Text), p);
  if (placed && p.Lit) {
    // A lit tile: true colour, with alpha where the background is transparent.
    if ((raw.Depth != 8 && raw.Depth != 16) ||
        (raw.ColorType != PNG_COLOR_TYPE_RGB && raw.ColorType != PNG_COLOR_TYPE_RGBA) ||
        raw.Interlace != PNG_INTERLACE_NONE) {
      error = notTile + "it is no RGB or RGBA PNG of 8 or 16 bits, as a lit tile is";
      return false;
    }
    p.Depth = raw.Depth;
    p.Alpha = raw.ColorType == PNG_COLOR_TYPE_RGBA;
  } else if (placed && p.Supersample > 0) {
    // A smooth tile: true colour, its palette already applied and recorded as the PNG's
    // suggested one (none in a tile of Vexalon 1.3).
    if ((raw.Depth != 8 && raw.Depth != 16) || raw.ColorType != PNG_COLOR_TYPE_RGB ||
        raw.Interlace != PNG_INTERLACE_NONE ||
        (raw.PaletteEntries != 0 && raw.PaletteEntries != 256)) {
      error = notTile + "it is no RGB PNG of 8 or 16 bits, as a smooth tile is";
      return false;
    }
    p.Depth = raw.Depth;
  } else if (raw.Depth != 8 || raw.ColorType != PNG_COLOR_TYPE_PALETTE ||
             raw.PaletteEntries != 256 || raw.Interlace != PNG_INTERLACE_NONE) {
    error = notTile + "it is no 8-bit PNG with a palette of 256 colours";
    return false;
  }
  if (!placed) {
    error = notTile + "it has no \"" + kTileKeyword + "\" text with its place";
    return false;
  }
  if (!PlacementFits(p) || !raw.HasOffset || raw.OffsetUnit != PNG_OFFSET_PIXEL ||
      raw.OffsetX != p.Left || raw.OffsetY != p.Top || raw.Width != png_uint_32(p.Width) ||
      raw.Height != png_uint_32(p.Height)) {
    error = notTile + "its place, offset and size disagree";
    return false;
  }
  if (!DataCanHold(raw)) {
    error = notTile + "its image data is too short for " + std::to_string(p.Width) + " x " +
            std::to_string(p.Height) + " pixels";
    return false;
  }
  header.Placement = p;
  header.HasTable = raw.PaletteEntries == 256;
  if (!header.HasTable) return true;
  for (int n = 0; n < 256; ++n) {
    header.Table[n] = {raw.Palette[n].red, raw.Palette[n].green, raw.Palette[n].blue};
  }
  return true;
}

}  // namespace

std::string TilePlacementChunks(const TilePlacement& placement) {
  std::string offset;
  AppendUint32(offset, static_cast<uint32_t>(placement.Left));
  AppendUint32(offset, static_cast<uint32_t>(placement.Top));
  offset += static_cast<char>(PNG_OFFSET_PIXEL);
  const std::string text = std::string(kTileKeyword) + '\0' + TileText(placement);
  return Chunk("oFFs", offset) + Chunk("tEXt", text);
}

std::string TileTableChunk(const ColorTable& table) {
  std::string entries;
  for (const Rgb& entry : table) {
    entries += static_cast<char>(entry.Red);
    entries += static_cast<char>(entry.Green);
    entries += static_cast<char>(entry.Blue);
  }
  return Chunk("PLTE", entries);
}

std::string AddTilePlacement(const std::string& png, const TilePlacement& placement) {
  const std::size_t at = kSignatureBytes + kHeaderChunkBytes;
  return png.substr(0, at) + TilePlacementChunks(placement) + png.substr(at);
}

// One pass over a tile file: libpng's state, which reports errors by longjmp into the function
// that called it, so every call sits in a function of its own with a setjmp and no destructors.
struct TileRowReader::Stream {
  std::FILE* File = nullptr;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  RawTile Raw;
  std::string Path;

  ~Stream() {
    if (Png) png_destroy_read_struct(&Png, &Info, nullptr);
    if (File) std::fclose(File);
  }

  bool ReadInfo() {
    if (setjmp(png_jmpbuf(Png))) return false;
    // A tile's chunks are small: a damaged length must not make the reader take gigabytes.
    png_set_chunk_malloc_max(Png, kLargestChunk);
    png_set_user_limits(Png, IndexedImage::kMaxSide, IndexedImage::kMaxSide);
    png_init_io(Png, File);
    png_read_info(Png, Info);
    TakeHeader(Png, Info, Raw);
    return true;
  }

  bool ReadRow(uint8_t* row) {
    if (setjmp(png_jmpbuf(Png))) return false;
    png_read_row(Png, row, nullptr);
    return true;
  }

  bool ReadEnd() {
    if (setjmp(png_jmpbuf(Png))) return false;
    png_read_end(Png, nullptr);
    return true;
  }

  // The file opened and read up to its pixels.
  bool Begin(const std::string& path, std::string& error) {
    Path = path;
    std::memset(&Raw, 0, sizeof Raw);
    File = OpenTile(path, Raw.ImageDataBytes, error);
    if (!File) return false;
    Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &Raw, OnPngError, OnPngWarning);
    if (Png) Info = png_create_info_struct(Png);
    if (!Png || !Info) std::snprintf(Raw.Error, sizeof Raw.Error, "out of memory");
    if (!Png || !Info || !ReadInfo()) return Failed(error);
    return true;
  }

  bool Failed(std::string& error) const {
    error = "cannot read the tile \"" + Path + "\": " + Raw.Error;
    return false;
  }
};

TileRowReader::TileRowReader() = default;
TileRowReader::~TileRowReader() = default;
TileRowReader::TileRowReader(TileRowReader&&) noexcept = default;
TileRowReader& TileRowReader::operator=(TileRowReader&&) noexcept = default;

bool TileRowReader::Open(const std::string& path, const TileHeader& header, std::string& error) {
  stream_ = std::make_unique<Stream>();
  TileHeader again;
  if (!stream_->Begin(path, error) || !CheckHeader(stream_->Raw, path, again, error)) {
    stream_.reset();
    return false;
  }
  if (!SamePlacement(again.Placement, header.Placement) || again.HasTable != header.HasTable ||
      again.Table != header.Table) {
    error = "the tile \"" + path + "\" changed since it was first read";
    stream_.reset();
    return false;
  }
  return true;
}

bool TileRowReader::ReadRow(uint8_t* row, std::string& error) {
  if (!stream_) return false;
  if (!stream_->ReadRow(row)) return stream_->Failed(error);
  return true;
}

bool TileRowReader::Finish(std::string& error) {
  if (!stream_) return false;
  const bool read = stream_->ReadEnd();  // checks the rest of the file as well
  if (!read) stream_->Failed(error);
  stream_.reset();
  return read;
}

bool ReadTileHeader(const std::string& path, TileHeader& header, std::string& error) {
  TileRowReader::Stream stream;
  return stream.Begin(path, error) && CheckHeader(stream.Raw, path, header, error);
}

bool ReadTilePixels(const std::string& path, const TileHeader& header, IndexedImage& picture,
                    std::string& error) {
  if (header.Placement.Supersample > 0) {
    error = "the tile \"" + path + "\" is a " + (header.Placement.Lit ? "lit" : "smooth") +
            " tile, not one of an indexed picture";
    return false;
  }
  TileRowReader reader;
  if (!reader.Open(path, header, error)) return false;
  const TilePlacement& place = header.Placement;
  std::vector<uint8_t> row(std::size_t(place.Width));
  for (int y = 0; y < place.Height; ++y) {
    if (!reader.ReadRow(row.data(), error)) return false;
    for (int x = 0; x < place.Width; ++x) picture.SetPixel(place.Left + x, place.Top + y, row[x]);
  }
  return reader.Finish(error);
}

}  // namespace vexalon
