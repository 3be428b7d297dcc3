// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "common/file_io.h"
#include "image/picture_file.h"
#include "image/tile_png.h"
#include "jobs/frame_writer.h"
#include "jobs/lit_file.h"
#include "jobs/output_formats.h"
#include "jobs/picture_sink.h"
#include "jobs/smooth_file.h"

namespace vexalon {

// A rendered picture's file, in the format its name's ending asked for (jobs/output_formats.h):
// an indexed picture encoded once it is complete, on the writer's thread when there is a
// writer (so that the next frame renders meanwhile); a smooth or lit picture written as its rows
// come. A tile's file records its place. A mesh, or a slab's part file, is written by its kind,
// which hands over the outcome. Every file is written whole or not at all: a render that stopped
// or failed leaves nothing, not even a temporary file.
class PictureFileSink : public PictureSink {
 public:
  PictureFileSink(std::string path, const OutputFormat& format, FrameWriter* writer = nullptr);

  IoResult Begin(const RenderSettings& settings, int threads) override;
  void TakeRows(const SmoothPiece& piece) override;
  void TakeImage(const IndexedImage& image) override { image_ = &image; }
  void TakeLit(const LitPicture& band) override;
  const MeshTarget* MeshFile() const override { return meshing_ ? &mesh_ : nullptr; }
  void TakeMesh(const MeshOutcome& outcome) override { meshOutcome_ = outcome; }

  // After a complete render: the file in its place, or the picture handed to the writer (which
  // reports a failure of an earlier one). `done` runs once the file is written: on the
  // writer's thread for a picture handed to it.
  // A mesh's failure is EINVAL for a refusal (a grid or parts the run cannot take).
  IoResult Finish(FrameWriter::Done done = nullptr);
  // What the mesh written holds, or why it was not written.
  const MeshOutcome& Mesh() const { return meshOutcome_; }

 private:
  IoResult FinishIndexed(FrameWriter::Done done);
  IoResult FinishMesh(FrameWriter::Done done) const;

  const std::string path_;
  const OutputFormat format_;
  FrameWriter* const writer_;
  int threads_ = 0;
  bool tile_ = false;
  TilePlacement placement_;
  const IndexedImage* image_ = nullptr;
  std::unique_ptr<AtomicFileWriter> file_;
  std::unique_ptr<SmoothFileOutput> rows_;
  std::unique_ptr<LitFileOutput> lit_;
  bool meshing_ = false;
  MeshTarget mesh_;
  MeshOutcome meshOutcome_;
};

}  // namespace vexalon
