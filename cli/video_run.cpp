// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/video_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "cli/run_support.h"
#include "cli/stop_signal.h"
#include "image/picture_header.h"
#include "jobs/duration_text.h"
#include "jobs/frame_pattern.h"
#include "jobs/video_encoder.h"

namespace vexalon {

namespace {

std::string SizeText(const PictureHeader& header) {
  return std::to_string(header.Width) + " x " + std::to_string(header.Height) + " at " +
         std::to_string(header.Depth) + " bits";
}

// Every frame's file exists and has the first one's size and depth; the files, for the check
// that the video is none of them.
int CheckFrames(const RenderOptions& options, PictureHeader& first,
                std::vector<std::string>& files) {
  FramePattern pattern;
  std::string error;
  if (!pattern.Parse(options.FromFramesPath, error)) return Fail(kBadInput, error);
  std::vector<std::string> missing;
  for (int64_t frame = 0; frame < options.Frames; ++frame) {
    const std::string path = pattern.FileName(frame);
    files.push_back(path);
    if (!FileExists(path)) {
      missing.push_back(path);
      continue;
    }
    PictureHeader header;
    if (!ReadPictureHeader(path, header, error)) return Fail(kBadInput, error);
    if (header.Alpha) {
      return Fail(kBadInput, "frame " + std::to_string(frame) + " (" + path +
                                 ") has an alpha channel (a transparent background), which a "
                                 "video has not: render the video with --animate -o, which "
                                 "puts the picture on black");
    }
    if (frame == 0 || first.Width == 0) {
      first = header;
    } else if (header.Width != first.Width || header.Height != first.Height ||
               header.Depth != first.Depth) {
      return Fail(kBadInput, "frame " + std::to_string(frame) + " (" + path + ") is " +
                                 SizeText(header) + ", and the frames before it " +
                                 SizeText(first) + ": a video's frames are of one size");
    }
  }
  if (missing.empty()) return 0;
  std::string named;
  for (std::size_t n = 0; n < missing.size() && n < 3; ++n) named += (n ? ", " : "") + missing[n];
  if (missing.size() > 3) named += ", ...";
  return Fail(kBadInput, std::to_string(missing.size()) + " of the " +
                             std::to_string(options.Frames) + " frames are missing: " + named);
}

}  // namespace

void NotePadding(int width, int height) {
  if (width % 2 == 0 && height % 2 == 0) return;
  std::string what;
  if (width % 2 != 0) what = "one black column on the right";
  if (height % 2 != 0) {
    what += std::string(what.empty() ? "" : " and ") + "one black row at the bottom";
  }
  std::fprintf(stderr,
               "vexalon-render: the frames are %d x %d and a video's colours take even sizes: "
               "the video is %d x %d, with %s\n",
               width, height, VideoSide(width), VideoSide(height), what.c_str());
}

void ShowVideo(const std::string& path, const VideoSettings& video, int64_t frames, int width,
               int height) {
  const double seconds =
      double(frames) * double(video.Rate.Denominator) / double(video.Rate.Numerator);
  std::fprintf(stderr, "Wrote %s: %lld frames of %d x %d as %s, %s frames a second, %s\n",
               path.c_str(), (long long)frames, VideoSide(width), VideoSide(height),
               EntryOf(video.Format).Description, FrameRateText(video.Rate).c_str(),
               DurationText(seconds).c_str());
}

int RunVideoOfFrames(const RenderOptions& options) {
  if (options.SkipExisting && FileExists(options.OutputPath)) {
    std::fprintf(stderr, "Skipped %s: it exists\n", options.OutputPath.c_str());
    return 0;
  }
  PictureHeader first;
  std::vector<std::string> files;
  if (const int status = CheckFrames(options, first, files)) return status;
  std::string error;
  if (InputFiles(files).Named(options.OutputPath, error)) return Fail(kBadInput, error);
  const IoResult usable = VideoEncoder::Check(options.Video.Format, options.OutputPath);
  if (!usable) return Fail(kBadInput, usable.Message);

  CatchStopSignals(StopMode::AtNextPoll);
  int status = 0;
  {
    VideoEncoder video;
    video.Stop = &StopRequested();
    const IoResult started = video.Start(
        options.OutputPath, options.Video,
        {first.Width, first.Height, first.Depth, options.FromFramesPath, options.Frames});
    if (!started) return Fail(StatusOf(started), started.Message);
    NotePadding(first.Width, first.Height);
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    if (terminal)
      std::fprintf(stderr, "Making %s of %lld frames...", options.OutputPath.c_str(),
                   (long long)options.Frames);
    const IoResult finished = video.Finish();
    if (terminal) std::fprintf(stderr, "\r%78s\r", "");
    if (StopSignal() == 0 && !finished) status = Fail(kWriteFailed, finished.Message);
  }
  if (StopSignal() != 0) {
    Fail(kWriteFailed, "stopped by a signal; no video was written");
    EndByStopSignal();
  }
  if (status == 0) {
    ShowVideo(options.OutputPath, options.Video, options.Frames, first.Width, first.Height);
  }
  return status;
}

}  // namespace vexalon
