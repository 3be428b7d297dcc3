// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/background_pictures.h"

#include <QMetaObject>
#include <QRect>
#include <system_error>

#include "desktop/image_view.h"
#include "jobs/picture_render.h"

namespace vexalon {

namespace {

// Few workers: the pictures are small, and a render of the frames may need the cores.
constexpr int kPictureThreads = 2;

// The picture as the window shows it.
class ThumbnailSink : public PictureSink {
 public:
  IoResult Begin(const RenderSettings&, int) override { return IoResult::Success(); }
  void TakeImage(const IndexedImage& image) override {
    Picture = ToQImage(image, QRect(0, 0, image.Width(), image.Height()));
  }
  QImage Picture;
};

}  // namespace

BackgroundPictures::BackgroundPictures(QObject* parent) : QObject(parent) {
  try {
    thread_ = std::thread([this] { Loop(); });
  } catch (const std::system_error&) {
    // The system starts no thread: the dialogs go without their small pictures.
  }
}

BackgroundPictures::~BackgroundPictures() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundPictures::Request(const ParameterRecord& record, int width, int height, Done done) {
  if (!thread_.joinable()) return;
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
  PictureRender render;  // keeps its threads, and its image while the size stays
  render.QuitRequested = [this] { return stopping_.load(); };
  RenderSettings settings;
  settings.Threads = kPictureThreads;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    settings.Scene.Fractal = job.Record;
    settings.Width = job.Width;
    settings.Height = job.Height;
    ThumbnailSink thumbnail;
    render.Render(settings, thumbnail);  // no memory, or no such size: no picture
    if (!thumbnail.Picture.isNull()) Deliver(thumbnail.Picture, job.OnDone, job.Generation);
    lock.lock();
  }
}

}  // namespace vexalon
