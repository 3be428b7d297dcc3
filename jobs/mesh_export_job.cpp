// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/mesh_export_job.h"

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "jobs/duration_text.h"
#include "jobs/output_formats.h"
#include "jobs/picture_file_sink.h"
#include "jobs/picture_render.h"

namespace vexalon {

namespace {

MeshOutcome Ended(MeshStatus status, std::string message) {
  MeshOutcome outcome;
  outcome.Status = status;
  outcome.Message = std::move(message);
  return outcome;
}

}  // namespace

MeshExportJob::MeshExportJob(RenderSettings settings, std::string path, Progress progress,
                             Finished finished)
    : settings_(std::move(settings)),
      path_(std::move(path)),
      progress_(std::move(progress)),
      finished_(std::move(finished)) {
  try {
    thread_ = std::thread([this] {
      const auto start = std::chrono::steady_clock::now();
      MeshJobOutcome outcome;
      outcome.Mesh = Export();
      outcome.Seconds = SecondsSince(start);
      if (finished_) finished_(outcome);
    });
  } catch (const std::system_error& e) {
    MeshJobOutcome outcome;
    outcome.Mesh = Ended(MeshStatus::Failed, "cannot start the export: " + e.code().message());
    if (finished_) finished_(outcome);
  }
}

MeshExportJob::~MeshExportJob() {
  Cancel();
  if (thread_.joinable()) thread_.join();
}

MeshOutcome MeshExportJob::Export() {
  OutputFormat format;
  std::string error;
  if (!OutputFormatOf(path_, format, error) || !OutputTakes(format, settings_, error)) {
    return Ended(MeshStatus::Refused, error);
  }
  PictureRender render;
  render.Stop = &cancelled_;
  render.OnProgress = progress_;
  PictureFileSink file(path_, format);
  const RenderOutcome rendered = render.Render(settings_, file);
  if (!rendered.Result) {
    const bool refused = rendered.Result.ErrorNumber == EINVAL;
    return Ended(refused ? MeshStatus::Refused : MeshStatus::Failed, rendered.Result.Message);
  }
  // Cancelled, or a mesh written whole before the cancel came: the file's own outcome.
  return file.Mesh();
}

}  // namespace vexalon
