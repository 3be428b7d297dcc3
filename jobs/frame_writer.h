// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/io_result.h"
#include "image/indexed_image.h"

namespace vexalon {

// Encodes and writes finished pictures on a thread of its own, one at a time, so that the next
// picture renders meanwhile (where the system starts no thread, each as it is handed over).
// Each file is written atomically.
class FrameWriter {
 public:
  using Encoder = std::function<std::string(const IndexedImage&)>;
  // Called on the writing thread once a picture's file is written.
  using Done = std::function<void()>;

  FrameWriter();
  ~FrameWriter();  // waits for the picture being written
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Waits for the picture before, then takes a copy of this one to encode and write. Returns
  // the first failure so far (then nothing more is written).
  IoResult Write(const IndexedImage& image, const std::string& path, Encoder encode, Done done);

  // Waits until every picture is written; the first failure, if any.
  IoResult Finish();

 private:
  struct Job;
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<Job> job_;  // waiting or being written
  IoResult failure_;
  bool stopping_ = false;
  std::thread thread_;  // started once everything above is made
};

}  // namespace vexalon
