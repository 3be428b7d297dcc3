// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/frame_writer.h"

#include <cerrno>
#include <exception>
#include <new>

#include "common/file_io.h"

namespace vexalon {

struct FrameWriter::Job {
  IndexedImage Image;
  std::string Path;
  Encoder Encode;
  Done OnDone;
};

FrameWriter::FrameWriter() : thread_([this] { Loop(); }) {}

FrameWriter::~FrameWriter() {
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
    IoResult result;
    try {
      result = WriteFileAtomically(job.Path, job.Encode(job.Image));
    } catch (const std::bad_alloc&) {
      result = IoResult::Failure(ENOMEM, "cannot allocate the memory to encode \"" + job.Path +
                                             "\" (" + std::to_string(job.Image.Width()) + " x " +
                                             std::to_string(job.Image.Height()) + " pixels)");
    } catch (const std::exception& e) {
      result = IoResult::Failure(0, "cannot write \"" + job.Path + "\": " + e.what());
    }
    if (result && job.OnDone) job.OnDone();
    lock.lock();
    if (!result && failure_) failure_ = result;
    job_.reset();
    changed_.notify_all();
  }
}

}  // namespace vexalon
