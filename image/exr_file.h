// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexalon {

// One channel of an OpenEXR picture: its name and width * height 32-bit floats, rows from the
// top.
struct ExrChannel {
  std::string Name;
  const float* Plane;
};

// What a scan-line OpenEXR file of 32-bit float channels, ZIP-compressed, holds besides its
// pixels.
struct ExrLayout {
  int Width = 0;  // the pixels the file holds: its data window
  int Height = 0;
  // Where they lie in the whole picture (its display window), rows from the top: a tile's
  // place. PictureWidth 0: the pixels are the whole picture.
  int Left = 0;
  int Top = 0;
  int PictureWidth = 0;
  int PictureHeight = 0;
  std::vector<std::string> Channels;                       // in the order the planes are given
  std::vector<std::pair<std::string, std::string>> Texts;  // string attributes: name, value
};

// Where the file's bytes go, each piece at its offset in the file: the library writes the file
// in order, then once more the table of the row blocks' offsets just after the header. False
// ends the writing.
using ExrSink = std::function<bool(uint64_t offset, const char* data, std::size_t size)>;

// Writes an OpenEXR file as its rows arrive, with the OpenEXR library, compressing on
// `threads` threads (the library's own; 1: the calling thread; fewer where the library's blocks
// of rows for them would take over 64 MiB). The bytes never depend on the
// thread count or on how the rows are cut into pieces. Throws std::invalid_argument for a
// layout of no such file (a side outside 1..65535, no channels, a name given twice, a place
// outside the picture), std::runtime_error when the library fails.
class ExrStreamWriter {
 public:
  ExrStreamWriter(const ExrLayout& layout, int threads, ExrSink sink);
  ~ExrStreamWriter();
  ExrStreamWriter(const ExrStreamWriter&) = delete;
  ExrStreamWriter& operator=(const ExrStreamWriter&) = delete;

  // The next `rows` rows from the top: planes[c], channel c's rows * Width floats. False once
  // the sink failed.
  bool AddRows(const float* const* planes, int rows);
  // After the last row: the table of offsets. False when the sink failed or rows are missing.
  bool Finish();

  struct Output;

 private:
  std::unique_ptr<Output> output_;
};

// A whole scan-line OpenEXR file of the channels, as bytes; throws like ExrStreamWriter.
std::string EncodeExr(int width, int height, const std::vector<ExrChannel>& channels);

// What an OpenEXR file read back holds: its layout (as ExrLayout names it, the string
// attributes only) and whether every channel is a 32-bit float.
struct ExrFileHeader {
  ExrLayout Layout;
  bool AllFloat = false;
  bool ScanLines = false;  // a plain scan-line file of one part (no tiles of the library's own)
};

// Reads an OpenEXR file's rows band by band, with the OpenEXR library on the calling thread.
// Memory for the rows asked for and a block of the file, whatever size the file claims.
class ExrRowReader {
 public:
  ExrRowReader();
  ~ExrRowReader();
  ExrRowReader(ExrRowReader&&) noexcept;
  ExrRowReader& operator=(ExrRowReader&&) noexcept;

  // Opens the file and reads its header; false with a message when it is no regular file, no
  // OpenEXR file, or a damaged one (among them one whose header does not fit: ExrHeaderFits).
  bool Open(const std::string& path, ExrFileHeader& header, std::string& error);
  // Rows first .. first + rows - 1 of the data window (0 at its top) of the named float
  // channels: planes[c] gets rows * Width floats of names[c]. False with a message when the
  // file is damaged.
  bool ReadRows(int first, int rows, const std::vector<std::string>& names, float* const* planes,
                std::string& error);
  void Close();

  struct Input;

 private:
  std::unique_ptr<Input> input_;
};

// Whether the file begins as an OpenEXR file does.
bool LooksLikeExr(const std::string& path);

// Whether the file's header is one the library may read without taking more memory than the
// file's size warrants: a single-part scan-line file whose attributes each fit in the file and
// are small (1 MiB at most), within its first 16 MiB, and whose windows lie within 65535
// pixels. The library would otherwise allocate what a damaged length asks for before it finds
// the file too short. False with the reason.
bool ExrHeaderFits(const std::string& path, std::string& why);

}  // namespace vexalon
