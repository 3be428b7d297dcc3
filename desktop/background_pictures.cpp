// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/background_pictures.h"

#include <QMetaObject>
#include <QRect>
#include <exception>
#include <memory>
#include <string>

#include "desktop/image_view.h"
#include "jobs/frame_renderer.h"
#include "jobs/picture_table.h"

namespace vexalon {

namespace {

// Few workers: the pictures are small, and a render of the frames may need the cores.
constexpr int kPictureThreads = 2;

}  // namespace

BackgroundPictures::BackgroundPictures(QObject* parent)
    : QObject(parent), thread_([this] { Loop(); }) {}

BackgroundPictures::~BackgroundPictures() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundPictures::Request(const ParameterRecord& record, int width, int height, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back({record, width, height, std::move(done), generation_});
  }
  changed_.notify_all();
}

void BackgroundPictures::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.clear();
  ++generation_;
}

void BackgroundPictures::Deliver(const QImage& picture, const Done& done, unsigned generation) {
  // Queued to this object's thread: dropped if the object is gone by then.
  QMetaObject::invokeMethod(
      this,
      [this, picture, done, generation] {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (generation != generation_) return;
        }
        done(picture);
      },
      Qt::QueuedConnection);
}

void BackgroundPictures::Loop() {
  std::unique_ptr<FrameRenderer> renderer;
  int width = 0, height = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    QImage picture;
    try {
      if (!renderer || width != job.Width || height != job.Height) {
        renderer = std::make_unique<FrameRenderer>();
        FrameSettings settings;
        settings.Width = job.Width;
        settings.Height = job.Height;
        settings.Table = BuiltInTable();
        settings.Threads = kPictureThreads;
        std::string error;
        if (!renderer->Make(settings, error)) renderer.reset();
        width = job.Width;
        height = job.Height;
      }
      if (renderer) {
        renderer->Host().QuitRequested = [this] { return stopping_.load(); };
        renderer->Render(job.Record);
        const IndexedImage& image = renderer->Image();
        picture = ToQImage(image, QRect(0, 0, image.Width(), image.Height()));
      }
    } catch (const std::exception&) {  // no memory, or no such size: no picture
      renderer.reset();
    }
    if (!picture.isNull()) Deliver(picture, job.OnDone, job.Generation);
    lock.lock();
  }
}

}  // namespace vexalon
