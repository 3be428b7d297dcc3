// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/file_io.h"
#include "common/io_result.h"
#include "jobs/video_formats.h"

namespace vexalon {

// The frames ffmpeg reads: handed over one by one (raw RGB on its standard input), or picture
// files named by a frame pattern.
struct VideoInput {
  int Width = 0;  // of every frame, in pixels
  int Height = 0;
  int Depth = 8;        // bits a colour component: 8 (rgb24) or 16 (rgb48, high byte first)
  std::string Pattern;  // the pictures' frame pattern; empty: frames handed over
  int64_t Frames = 0;   // the pattern's frames, numbered from 0
};

// H.264 and the 4:2:0 colours of both formats take even sizes only: an odd width gets one
// black column on the right, an odd height one black row at the bottom, and the picture keeps
// every pixel where it is.
inline int VideoSide(int side) {
  return side + side % 2;
}

// A video written by Debian's ffmpeg program. ffmpeg runs from an argument vector, never a
// shell, in a process group of its own (a terminal's interrupt reaches this program, which
// ends ffmpeg itself); it reads the frames on a socket and writes a temporary file beside the
// video (".NAME.vexalon-tmp-XXXXXX", named to ffmpeg as "file:" and an absolute or "./" path,
// so that no name is taken for an option or a protocol), renamed into place once ffmpeg has
// succeeded. A video that fails, is abandoned or stopped leaves no file, not even the
// temporary one. Colours go through ffmpeg's BT.709 conversion and are marked so.
class VideoEncoder {
 public:
  VideoEncoder() = default;
  ~VideoEncoder();  // abandons a video that was not finished
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Whether the ffmpeg on PATH can write the format into `path`: without ffmpeg the failure
  // has ENOENT, without the format's encoder ENOSYS, and says what to install.
  static IoResult Check(VideoFormat format, const std::string& path);

  // When set and true, Finish stops waiting for ffmpeg and abandons the video.
  const std::atomic<bool>* Stop = nullptr;

  // Opens the temporary file and starts ffmpeg. A device or pipe is refused: ffmpeg goes back
  // in the file to finish it.
  IoResult Start(const std::string& path, const VideoSettings& settings, const VideoInput& input);

  // The bytes of one frame handed over: rows from the top, red, green, blue.
  std::size_t FrameBytes() const;
  const VideoInput& Input() const { return input_; }

  // Waits until the frame before is written to ffmpeg, then writes this one on a thread of its
  // own. The first failure so far (then nothing more is written).
  IoResult Write(std::vector<uint8_t> frame);

  // Ends ffmpeg's input, waits for it, and puts the video in its place; a failure names the
  // video and gives ffmpeg's reason.
  IoResult Finish();

  // Ends ffmpeg at once (SIGKILL: its video is thrown away) and removes the temporary file.
  void Abandon();

 private:
  void Loop();
  // The failure of an ffmpeg that has stopped reading or ended: its exit and its messages.
  IoResult Failed();
  IoResult Failure(const std::string& reason) const;
  void EndWriter();
  // Ends the frames: the socket shut and closed, the writing thread ended.
  void CloseInput();
  // Reaps ffmpeg, killing it first when `kill`; true when it exited with status 0.
  bool Reap(bool kill);

  std::string path_;
  std::unique_ptr<AtomicFileWriter> file_;
  VideoInput input_;
  pid_t pid_ = -1;
  int status_ = 0;     // ffmpeg's wait status, once reaped
  int socket_ = -1;    // ffmpeg's standard input
  int messages_ = -1;  // ffmpeg's standard error, kept in memory

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint8_t> frame_;  // being written
  bool pending_ = false;
  bool closing_ = false;
  int broken_ = 0;  // errno of the write that failed
  std::thread thread_;
};

}  // namespace vexalon
