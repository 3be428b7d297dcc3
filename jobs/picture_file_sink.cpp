// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/picture_file_sink.h"

#include <cerrno>
#include <new>
#include <utility>

namespace vexalon {

namespace {

std::string SizeOf(const IndexedImage& image) {
  return std::to_string(image.Width()) + " x " + std::to_string(image.Height()) + " pixels";
}

}  // namespace

PictureFileSink::PictureFileSink(std::string path, const OutputFormat& format, FrameWriter* writer)
    : path_(std::move(path)), format_(format), writer_(writer) {}

IoResult PictureFileSink::Begin(const RenderSettings& settings, int threads) {
  std::string error;
  if (!OutputTakes(format_, settings, error)) return IoResult::Failure(EINVAL, error);
  threads_ = threads;
  tile_ = settings.HasRegion;
  const PictureRegion& r = settings.Region;
  const RenderKind kind = settings.Kind();
  placement_ = {r.Left,         r.Top,           r.Width,          r.Height,
                settings.Width, settings.Height, settings.Samples, settings.Depth};
  if (kind == RenderKind::Lit) {
    placement_.Supersample = settings.LitSamples();
    placement_.Lit = true;
    placement_.Scene = LitSceneKey(settings);
    placement_.Alpha = settings.LitAlpha();
  }
  image_ = nullptr;
  rows_.reset();
  lit_.reset();
  file_.reset();
  meshing_ = kind == RenderKind::Mesh;
  mesh_ = {path_, format_.Mesh};
  meshOutcome_ = {};
  meshOutcome_.Status = MeshStatus::Failed;
  meshOutcome_.Message = "no mesh was made for \"" + path_ + "\"";
  if (kind == RenderKind::Indexed || meshing_) return IoResult::Success();
  file_ = std::make_unique<AtomicFileWriter>();
  const IoResult opened = file_->Open(path_);
  if (!opened) return opened;
  if (kind == RenderKind::Lit) {
    lit_ = std::make_unique<LitFileOutput>(*file_, format_, settings, tile_ ? &placement_ : nullptr,
                                           threads);
    return IoResult::Success();
  }
  const PictureRegion rendered = settings.Rendered();
  // A smooth tile records its colour table, which the join compares.
  const std::string tileChunks =
      tile_ ? TilePlacementChunks(placement_) + TileTableChunk(settings.Table) : "";
  rows_ = std::make_unique<SmoothFileOutput>(*file_, format_.Picture, rendered.Width,
                                             rendered.Height, settings.Depth, tileChunks, threads);
  return IoResult::Success();
}

void PictureFileSink::TakeRows(const SmoothPiece& piece) {
  if (rows_) rows_->Take(piece);
}

void PictureFileSink::TakeLit(const LitPicture& band) {
  if (lit_) lit_->Take(band);
}

IoResult PictureFileSink::Finish(FrameWriter::Done done) {
  if (meshing_) return FinishMesh(std::move(done));
  if (!rows_ && !lit_) return FinishIndexed(std::move(done));
  const IoResult written = rows_ ? rows_->Finish() : lit_->Finish();
  if (written && done) done();
  return written;
}

IoResult PictureFileSink::FinishMesh(FrameWriter::Done done) const {
  switch (meshOutcome_.Status) {
    case MeshStatus::Written:
      if (done) done();
      return IoResult::Success();
    case MeshStatus::Refused:
      return IoResult::Failure(EINVAL, meshOutcome_.Message);
    case MeshStatus::Cancelled:
      return IoResult::Failure(ECANCELED, "the mesh \"" + path_ + "\" was cancelled");
    case MeshStatus::Failed:
      break;
  }
  return IoResult::Failure(meshOutcome_.ErrorNumber ? meshOutcome_.ErrorNumber : EIO,
                           meshOutcome_.Message);
}

IoResult PictureFileSink::FinishIndexed(FrameWriter::Done done) {
  if (!image_) return IoResult::Failure(EINVAL, "no picture was rendered for \"" + path_ + "\"");
  const PictureFormat format = format_.Picture;
  const int threads = threads_;
  const bool tile = tile_;
  const TilePlacement placement = placement_;
  FrameWriter::Encoder encode = [format, threads, tile, placement](const IndexedImage& image) {
    const std::string bytes = EncodePicture(image, format, threads);
    return tile ? AddTilePlacement(bytes, placement) : bytes;
  };
  if (writer_) {
    try {  // the writer takes a copy of the picture
      return writer_->Write(*image_, path_, std::move(encode), std::move(done));
    } catch (const std::bad_alloc&) {
      return IoResult::Failure(ENOMEM, "cannot allocate an image of " + SizeOf(*image_));
    }
  }
  std::string bytes;
  try {
    bytes = encode(*image_);
  } catch (const std::bad_alloc&) {
    return IoResult::Failure(
        ENOMEM, "cannot allocate the memory to encode \"" + path_ + "\" (" + SizeOf(*image_) + ")");
  }
  const IoResult written = WriteFileAtomically(path_, bytes);
  if (written && done) done();
  return written;
}

}  // namespace vexalon
