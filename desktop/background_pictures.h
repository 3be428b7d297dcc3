// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/scene_record.h"

namespace vexalon {

// Small pictures (keyframe thumbnails, preview frames) rendered one after another on a thread
// of their own, in the built-in colours, so that the window and its dialogs never wait for them;
// a lit scene's by the lit renderer.
class BackgroundPictures : public QObject {
 public:
  // Called on the user-interface thread with the finished picture.
  using Done = std::function<void(const QImage& picture)>;

  explicit BackgroundPictures(QObject* parent = nullptr);
  ~BackgroundPictures() override;  // drops what is queued, waits for the picture being rendered

  // Queues a picture of the scene at this size; `done` gets it unless Clear comes first.
  void Request(const SceneRecord& scene, int width, int height, Done done);
  // Drops every request not yet finished.
  void Clear();

 private:
  struct Job {
    SceneRecord Scene;
    int Width, Height;
    Done OnDone;
    unsigned Generation;
  };
  void Loop();
  void Deliver(const QImage& picture, const Done& done, unsigned generation);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  unsigned generation_ = 0;  // Clear counts up; older pictures are not delivered
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace vexalon
