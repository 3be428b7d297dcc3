// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/frame_writer.h"

#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

#include "common/file_io.h"

namespace vexalon {

namespace {

// Encodes the picture and writes its file atomically; then `done`.
IoResult WritePicture(const IndexedImage& image, const std::string& path,
                      const FrameWriter::Encoder& encode, const FrameWriter::Done& done) {
  IoResult result;
  try {
    result = WriteFileAtomically(path, encode(image));
  } catch (const std::bad_alloc&) {
    result = IoResult::Failure(ENOMEM, "cannot allocate the memory to encode \"" + path + "\" (" +
                                           std::to_string(image.Width()) + " x " +
                                           std::to_string(image.Height()) + " pixels)");
  } catch (const std::exception& e) {
    result = IoResult::Failure(0, "cannot write \"" + path + "\": " + e.what());
  }
  if (result && done) done();
  return result;
}

}  // namespace

struct FrameWriter::Job {
  IndexedImage Image;
  std::string Path;
  Encoder Encode;
  Done OnDone;
};

FrameWriter::FrameWriter() {
  try {
    thread_ = std::thread([this] { Loop(); });
  } catch (const std::system_error&) {
    // No thread of its own: each picture is written as it is handed over.
  }
}

FrameWriter::~FrameWriter() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !job_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

IoResult FrameWriter::Write(const IndexedImage& image, const std::string& path, Encoder encode,
                            Done done) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !job_; });
  if (!failure_) return failure_;
  if (!thread_.joinable()) {
    failure_ = WritePicture(image, path, encode, done);
    return failure_;
  }
  job_.reset(new Job{image, path, std::move(encode), std::move(done)});
  changed_.notify_all();
  return IoResult::Success();
}

IoResult FrameWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !job_; });
  return failure_;
}

void FrameWriter::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return job_ || stopping_; });
    if (!job_) return;
    Job& job = *job_;
    lock.unlock();
    const IoResult result = WritePicture(job.Image, job.Path, job.Encode, job.OnDone);
    lock.lock();
    if (!result && failure_) failure_ = result;
    job_.reset();
    changed_.notify_all();
  }
}

}  // namespace vexalon
