// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/background_pictures.h"

#include <QMetaObject>
#include <QRect>
#include <system_error>

#include "desktop/image_view.h"
#include "jobs/picture_render.h"
#include "lit/lit_output.h"

namespace vexalon {

namespace {

// Few workers: the pictures are small, and a render of the frames may need the cores.
constexpr int kPictureThreads = 2;

// The picture as the window shows it.
class ThumbnailSink : public PictureSink {
 public:
  IoResult Begin(const RenderSettings& settings, int) override {
    alpha_ = settings.LitAlpha();
    if (settings.Kind() == RenderKind::Lit)
      Picture = QImage(settings.Width, settings.Height, QImage::Format_RGBA8888);
    return IoResult::Success();
  }
  void TakeImage(const IndexedImage& image) override {
    Picture = ToQImage(image, QRect(0, 0, image.Width(), image.Height()));
  }
  // A lit picture's bands, from the top, into one picture of the settings' size.
  void TakeLit(const LitPicture& band) override {
    const TrueColourImage colours = LitToTrueColour(band, 8, alpha_);
    for (int row = 0; row < colours.Height(); ++row) {
      const uint8_t* from = colours.Row(row);
      uint8_t* to = Picture.scanLine(band.Region.Top + row);
      for (int column = 0; column < colours.Width(); ++column, to += 4) {
        for (int c = 0; c < 3; ++c) to[c] = *from++;
        to[3] = alpha_ ? *from++ : 255;
      }
    }
  }
  QImage Picture;

 private:
  bool alpha_ = false;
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

void BackgroundPictures::Request(const SceneRecord& scene, int width, int height, Done done) {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back({scene, width, height, std::move(done), generation_});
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
    settings.Scene = job.Scene;
    settings.Width = job.Width;
    settings.Height = job.Height;
    ThumbnailSink thumbnail;
    // No memory, no such size, or stopped part of the way: no picture.
    const RenderOutcome outcome = render.Render(settings, thumbnail);
    if (!outcome.Stopped && outcome.Result && !thumbnail.Picture.isNull())
      Deliver(thumbnail.Picture, job.OnDone, job.Generation);
    lock.lock();
  }
}

}  // namespace vexalon
