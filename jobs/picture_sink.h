// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/io_result.h"
#include "image/indexed_image.h"
#include "jobs/render_settings.h"
#include "lit/lit_picture.h"
#include "mesh/mesh_export.h"

namespace vexalon {

// A band of rows of a true-colour picture, coloured.
struct SmoothPiece {
  int FirstRow = 0;  // in the rendered picture (the region, with one)
  int Rows = 0;
  std::vector<uint8_t> Pixels;  // Rows rows, kept as TrueColourImage keeps them
};

// Where a mesh goes. The mesh kind writes the file itself, whole or not at all (a mesh's head
// holds counts known only at its end), and hands the sink the outcome.
struct MeshTarget {
  std::string Path;
  MeshFormat Format = MeshFormat::Stl;
};

// Where a render puts its picture: a file, the writer of an animation's frames, a thumbnail.
// Each kind hands over what it makes; a sink takes the kinds it holds.
class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // Before the first sample: a picture of these settings, rendered on `threads` threads (which
  // the sink's encoder may use as well). A failure ends the render before it starts.
  virtual IoResult Begin(const RenderSettings& settings, int threads) = 0;
  // A true-colour picture: its rows in pieces, every piece once, from the top down, on one
  // thread.
  virtual void TakeRows(const SmoothPiece&) {}
  // An indexed picture, once it is complete.
  virtual void TakeImage(const IndexedImage&) {}
  // A lit picture: its passes in bands of rows (each the rendered rectangle's width, regions
  // of the whole picture), every band once, from the top down, on one thread.
  virtual void TakeLit(const LitPicture&) {}
  // A mesh: the file it is written to (null: the sink takes no mesh), then how the writing
  // ended, whatever the end.
  virtual const MeshTarget* MeshFile() const { return nullptr; }
  virtual void TakeMesh(const MeshOutcome&) {}
};

}  // namespace vexalon
