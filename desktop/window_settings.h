// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

#include "jobs/video_formats.h"

namespace vexalon {

// The Animation dialog's frame rates: whole frames a second, up to this.
constexpr int kMostFrameRate = 240;

// The Animation dialog's fields as they were last left.
struct AnimationFields {
  int Frames = 60;
  bool SmoothCurve = false;
  int Samples = 0;                     // N of N x N samples a pixel; 0 for Off
  QString Output;                      // the frame file pattern or the video, as typed
  int FrameRate = 25;                  // frames a second of a video
  int Quality = kDefaultVideoQuality;  // of a video, 0 to 100
};

// What the window keeps between runs: its place and size, the smoothing, the display scale, the
// last folder of each
// file dialog, the recent parameter files and the Animation dialog's fields. They live in an INI
// file (QSettings) of the user's config folder; the parameters and the image size are not among
// them and start from their defaults. A file that cannot be read, or is no settings file, gives
// the defaults with a note, and is left as it is: nothing is written into it. A value that is out
// of order gives that value's default, with a note.
class WindowSettings {
 public:
  using NoteSink = std::function<void(const QString& text)>;

  // Kept in memory only: the defaults, and nothing written (the tests' window).
  WindowSettings() = default;
  // Kept in the file at `path`; notes go to `note` (by default standard error).
  explicit WindowSettings(const QString& path, NoteSink note = {});

  // $XDG_CONFIG_HOME/vexalon/vexalon.ini (~/.config/vexalon/vexalon.ini).
  static QString DefaultPath();

  const QString& Path() const { return path_; }
  // Writes every value into the file, unless it is kept in memory or could not be read.
  void Save();
  // A note on the settings for the user (standard error).
  void Note(const QString& text) const;

  QByteArray Geometry;      // QWidget::saveGeometry; empty for the default place
  int Smoothing = 1;        // samples per side of a pixel, 1 (Off) to 4
  int DisplayScale = 100;   // percent, one of the Display menu's; 0 fits the window
  QStringList RecentPaths;  // the recent parameter files, the newest first
  AnimationFields Animation;

  // The last folder of a file dialog, by the dialog's kind ("VXN", "MAP", "Keys"...); empty
  // when none is known.
  QString Folder(const QString& kind) const;
  void SetFolder(const QString& kind, const QString& folder);

 private:
  void Read();

  QString path_;
  NoteSink note_;
  bool writable_ = false;
  std::map<QString, QString> folders_;
};

}  // namespace vexalon
