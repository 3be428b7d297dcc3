// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

extern char** environ;

namespace vexalon {

namespace {

constexpr char kProgram[] = "ffmpeg";
constexpr std::size_t kLargestSend = std::size_t(1) << 20;
constexpr int kSecondsToEnd = 5;             // for an ffmpeg that stopped reading, before SIGKILL
constexpr std::size_t kMessageBytes = 4096;  // of ffmpeg's last messages, for the failure

// A name for ffmpeg that it takes for neither an option nor a protocol.
std::string FileArgument(const std::string& path) {
  return std::string("file:") + (!path.empty() && path[0] == '/' ? path : "./" + path);
}

std::vector<std::string> Arguments(const VideoFormatEntry& format, const VideoSettings& settings,
                                   const VideoInput& input, const std::string& temporary) {
  const std::string pixels = input.Depth > 8 ? "rgb48be" : "rgb24";
  const std::string rate = FrameRateText(settings.Rate);
  std::vector<std::string> args = {kProgram, "-nostdin", "-hide_banner", "-nostats", "-loglevel",
                                   "error",  "-y"};
  if (input.Pattern.empty()) {
    args.insert(args.end(), {"-f", "rawvideo", "-pixel_format", pixels, "-video_size",
                             std::to_string(input.Width) + "x" + std::to_string(input.Height),
                             "-framerate", rate, "-i", "pipe:0"});
  } else {
    args.insert(args.end(), {"-f", "image2", "-pattern_type", "sequence", "-start_number", "0",
                             "-framerate", rate, "-i", FileArgument(input.Pattern), "-frames:v",
                             std::to_string(input.Frames)});
  }
  // A palette picture becomes its colours first: ffmpeg's palette path ignores the matrix.
  std::string filter = "format=" + pixels;
  const int width = VideoSide(input.Width);
  const int height = VideoSide(input.Height);
  if (width != input.Width || height != input.Height) {
    filter += ",pad=" + std::to_string(width) + ":" + std::to_string(height) + ":0:0:black";
  }
  filter += ",scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";
  args.insert(args.end(), {"-vf", filter, "-c:v", format.Encoder, "-crf",
                           std::to_string(RateFactorOf(format, settings.Quality))});
  args.insert(args.end(), format.EncoderOptions.begin(), format.EncoderOptions.end());
  // The same frames give the same bytes: no time or random number in the container.
  args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                           "bt709", "-color_range", "tv", "-fflags", "+bitexact", "-f",
                           format.Muxer, FileArgument(temporary)});
  return args;
}

// Starts ffmpeg with these file descriptors as its standard input, output and error (-1:
// /dev/null), in a process group of its own, every signal at its default and none blocked.
// Returns 0 or the error number.
int Spawn(const std::vector<std::string>& args, int input, int output, int messages, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  const int fds[3] = {input, output, messages};
  for (int n = 0; n < 3; ++n) {
    if (fds[n] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, fds[n], n);
    } else {
      posix_spawn_file_actions_addopen(&actions, n, "/dev/null", n == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int error = posix_spawnp(&pid, kProgram, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// A file in memory for ffmpeg's messages; -1 where there is none.
int MessageFile() {
  return ::memfd_create("ffmpeg messages", MFD_CLOEXEC);
}

// The file's bytes from the start, at most `most` of its last ones.
std::string ReadBack(int fd, std::size_t most) {
  if (fd < 0) return "";
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size <= 0) return "";
  const off_t from = size > off_t(most) ? size - off_t(most) : 0;
  std::string text(std::size_t(size - from), '\0');
  const ssize_t got = ::pread(fd, text.data(), text.size(), from);
  text.resize(got > 0 ? std::size_t(got) : 0);
  return text;
}

// ffmpeg's last message line, without the "[mp4 @ 0x55d0c8a0]" of the part that said it.
std::string LastMessage(const std::string& text) {
  std::string line;
  std::string::size_type end = text.size();
  while (end > 0 && line.empty()) {
    const std::string::size_type start = text.rfind('\n', end - 1);
    const std::string::size_type from = start == std::string::npos ? 0 : start + 1;
    line = text.substr(from, end - from);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    end = start == std::string::npos ? 0 : start;
  }
  if (!line.empty() && line[0] == '[') {
    const std::string::size_type close = line.find("] ");
    if (close != std::string::npos && line.find(" @ ") < close) line = line.substr(close + 2);
  }
  return line;
}

bool SendAll(int fd, const uint8_t* data, std::size_t size, int& error) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, std::min(size, kLargestSend), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      error = sent < 0 ? errno : EIO;
      return false;
    }
    data += sent;
    size -= std::size_t(sent);
  }
  return true;
}

}  // namespace

IoResult VideoEncoder::Check(VideoFormat format, const std::string& path) {
  const VideoFormatEntry& entry = EntryOf(format);
  const std::string what = "Cannot write the video \"" + path + "\": ";
  const int listing = MessageFile();
  pid_t pid = -1;
  const int error =
      Spawn({kProgram, "-hide_banner", "-loglevel", "error", "-encoders"}, -1, listing, -1, pid);
  if (error != 0) {
    if (listing >= 0) ::close(listing);
    if (error == ENOENT) {
      return IoResult::Failure(ENOENT, what +
                                           "there is no ffmpeg program on PATH, which encodes "
                                           "videos; install Debian's ffmpeg package");
    }
    return IoResult::Failure(error, what + "cannot run ffmpeg: " + std::strerror(error));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string encoders = ReadBack(listing, std::size_t(1) << 20);
  if (listing >= 0) ::close(listing);
  const std::string name = std::string(" ") + entry.Encoder + " ";
  bool found = false;
  for (std::string::size_type at = encoders.find(name); at != std::string::npos && !found;
       at = encoders.find(name, at + 1)) {
    const std::string::size_type line = encoders.rfind('\n', at);
    found = encoders.compare(line == std::string::npos ? 0 : line + 1, 2, " V") == 0;
  }
  if (found && WIFEXITED(status) && WEXITSTATUS(status) == 0) return IoResult::Success();
  return IoResult::Failure(ENOSYS, what + "the ffmpeg program on PATH has no " + entry.Encoder +
                                       " encoder for " + entry.Description +
                                       "; install Debian's ffmpeg package");
}

VideoEncoder::~VideoEncoder() {
  Abandon();
}

std::size_t VideoEncoder::FrameBytes() const {
  return std::size_t(input_.Width) * std::size_t(input_.Height) * 3 *
         std::size_t(input_.Depth > 8 ? 2 : 1);
}

IoResult VideoEncoder::Failure(const std::string& reason) const {
  return IoResult::Failure(EIO, "Cannot write the video \"" + path_ + "\": " + reason);
}

IoResult VideoEncoder::Start(const std::string& path, const VideoSettings& settings,
                             const VideoInput& input) {
  Abandon();
  path_ = path;
  input_ = input;
  struct stat existing;
  if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
      !S_ISDIR(existing.st_mode)) {
    return IoResult::Failure(ESPIPE, "Cannot write the video \"" + path +
                                         "\": a video is written into a file, which ffmpeg "
                                         "finishes at its start, not into a device or pipe");
  }
  file_ = std::make_unique<AtomicFileWriter>();
  const IoResult opened = file_->Open(path);
  if (!opened || !file_->Seekable()) {
    file_.reset();
    return opened ? Failure("it is no file") : opened;
  }
  int ends[2] = {-1, -1};
  if (input.Pattern.empty() && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    const int error = errno;
    file_.reset();
    return Failure(std::string("cannot make ffmpeg's input: ") + std::strerror(error));
  }
  messages_ = MessageFile();
  const int error =
      Spawn(Arguments(EntryOf(settings.Format), settings, input, file_->TemporaryPath()), ends[1],
            -1, messages_, pid_);
  if (ends[1] >= 0) ::close(ends[1]);
  socket_ = ends[0];
  if (error != 0) {
    pid_ = -1;
    Abandon();
    return Failure(std::string("cannot run ffmpeg: ") + std::strerror(error));
  }
  if (socket_ >= 0) {
    try {
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
      // No thread: each frame is written as it is handed over.
    }
  }
  return IoResult::Success();
}

void VideoEncoder::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || closing_; });
    if (!pending_) return;
    lock.unlock();
    int error = 0;
    const bool sent = broken_ != 0 || SendAll(socket_, frame_.data(), frame_.size(), error);
    lock.lock();
    if (!sent) broken_ = error;
    pending_ = false;
    changed_.notify_all();
  }
}

IoResult VideoEncoder::Write(std::vector<uint8_t> frame) {
  if (pid_ < 0 || socket_ < 0) return Failure("it is not being written");
  if (frame.size() != FrameBytes()) return Failure("a frame of the wrong size was handed over");
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !pending_; });
  if (broken_ != 0) {
    lock.unlock();
    return Failed();
  }
  frame_ = std::move(frame);
  if (!thread_.joinable()) {
    int error = 0;
    if (!SendAll(socket_, frame_.data(), frame_.size(), error)) broken_ = error;
    lock.unlock();
    return broken_ != 0 ? Failed() : IoResult::Success();
  }
  pending_ = true;
  changed_.notify_all();
  return IoResult::Success();
}

void VideoEncoder::EndWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  closing_ = false;
  pending_ = false;
}

IoResult VideoEncoder::Finish() {
  if (pid_ < 0) return Failure("it is not being written");
  EndWriter();
  if (broken_ != 0) return Failed();
  CloseInput();  // the end of the frames
  if (!Reap(false)) return Failed();
  const IoResult committed = file_->Commit();
  file_.reset();
  Abandon();
  return committed;
}

bool VideoEncoder::Reap(bool kill) {
  if (pid_ < 0) return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  // A video that is thrown away is not worth ffmpeg's flushing its encoder (seconds of VP9's
  // look-ahead frames): it is ended at once.
  if (kill) ::kill(pid_, SIGKILL);
  for (;;) {
    const pid_t reaped = ::waitpid(pid_, &status_, WNOHANG);
    if (reaped == pid_ || (reaped < 0 && errno != EINTR)) break;
    if (!kill && Stop && Stop->load()) {
      kill = true;
      ::kill(pid_, SIGKILL);
    }
    ::usleep(kill ? 2000 : 10000);
  }
  pid_ = -1;
  return !kill && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

IoResult VideoEncoder::Failed() {
  CloseInput();
  // ffmpeg that stopped reading ends on its own; one that hangs is ended.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  while (pid_ >= 0 && Clock::now() - start < std::chrono::seconds(kSecondsToEnd)) {
    const pid_t reaped = ::waitpid(pid_, &status_, WNOHANG);
    if (reaped == pid_ || (reaped < 0 && errno != EINTR)) pid_ = -1;
    if (pid_ >= 0) ::usleep(10000);
  }
  Reap(true);
  std::string said = LastMessage(ReadBack(messages_, kMessageBytes));
  // ffmpeg names the temporary file; the user knows the video's name.
  const std::string temporary = file_ ? FileArgument(file_->TemporaryPath()) : "";
  const std::string::size_type at = temporary.empty() ? std::string::npos : said.find(temporary);
  if (at != std::string::npos) said.replace(at, temporary.size(), "\"" + path_ + "\"");
  std::string reason;
  if (WIFSIGNALED(status_)) {
    reason = "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status_)) + " (" +
             strsignal(WTERMSIG(status_)) + ")";
  } else if (WIFEXITED(status_) && WEXITSTATUS(status_) != 0) {
    reason = "ffmpeg failed with exit status " + std::to_string(WEXITSTATUS(status_));
  } else {
    reason = std::string("ffmpeg stopped reading the frames: ") + std::strerror(broken_);
  }
  const IoResult failed = Failure(reason + (said.empty() ? "" : ": " + said));
  Abandon();
  return failed;
}

void VideoEncoder::CloseInput() {
  // A frame being sent fails at once; ffmpeg reads the end of its input.
  if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
  EndWriter();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

void VideoEncoder::Abandon() {
  CloseInput();
  if (pid_ >= 0) Reap(true);
  if (messages_ >= 0) ::close(messages_);
  messages_ = -1;
  file_.reset();  // removes the temporary file
  broken_ = 0;
  frame_.clear();
}

}  // namespace vexalon
