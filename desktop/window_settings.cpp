// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/window_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <cstdio>

#include "desktop/command_ids.h"
#include "desktop/recent_files.h"

namespace vexalon {

namespace {

const char kGeometry[] = "Window/Geometry";
const char kSmoothing[] = "Window/Smoothing";
const char kDisplayScale[] = "Window/DisplayScale";
const char kRecentFiles[] = "RecentFiles/Files";
const char kFoldersGroup[] = "Folders";
const char kFrames[] = "Animation/Frames";
const char kSmoothCurve[] = "Animation/SmoothCurve";
const char kSamples[] = "Animation/Samples";
const char kOutput[] = "Animation/Output";
const char kFrameRate[] = "Animation/FrameRate";
const char kQuality[] = "Animation/Quality";
constexpr int kMostSamples = 8;

// Whether the text is made of what an INI file holds: blank lines, comments, section headers
// and key=value lines, in UTF-8. (Qt's own reader takes nearly anything, and says so only the
// first time a process reads the file.)
bool LooksLikeSettings(const QByteArray& bytes) {
  QStringDecoder decode(QStringDecoder::Utf8);
  const QString text = decode(bytes);
  if (decode.hasError()) return false;
  for (const QString& whole : text.split(QLatin1Char('\n'))) {
    const QString line = whole.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
      continue;
    if (line.startsWith(QLatin1Char('['))) {
      if (!line.endsWith(QLatin1Char(']')) || line.size() < 3) return false;
      continue;
    }
    if (line.indexOf(QLatin1Char('=')) < 1) return false;
  }
  return true;
}

// Why the file cannot be read, in the system's words; empty when it can.
QString ReadProblem(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QString();
  if (info.isDir()) return QStringLiteral("it is a folder");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  if (!LooksLikeSettings(file.readAll())) return QStringLiteral("it is not a settings file");
  return QString();
}

}  // namespace

WindowSettings::WindowSettings(const QString& path, NoteSink note)
    : path_(path), note_(std::move(note)) {
  Read();
}

QString WindowSettings::DefaultPath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("vexalon/vexalon.ini"));
}

void WindowSettings::Note(const QString& text) const {
  if (note_) return note_(text);
  std::fprintf(stderr, "vexalon: %s\n", text.toLocal8Bit().constData());
}

void WindowSettings::Read() {
  QString problem = ReadProblem(path_);
  QSettings file(path_, QSettings::IniFormat);
  if (problem.isEmpty() && file.status() != QSettings::NoError) {
    problem = QStringLiteral("it is not a settings file");
  }
  if (!problem.isEmpty()) {
    Note(QStringLiteral("The settings file %1 cannot be read (%2). The program starts with its "
                        "defaults and leaves the file as it is.")
             .arg(QDir::toNativeSeparators(path_), problem));
    return;
  }
  writable_ = true;
  // A value that is there but out of order is reported; its default stays.
  const auto bad = [&](const char* key) {
    Note(QStringLiteral("The settings file %1 gives %2 the value \"%3\", which is not one it can "
                        "have. Its default is taken.")
             .arg(QDir::toNativeSeparators(path_), QString::fromUtf8(key),
                  file.value(QString::fromUtf8(key)).toString()));
  };
  const auto number = [&](const char* key, int least, int most, int& value) {
    if (!file.contains(QString::fromUtf8(key))) return;
    bool ok = false;
    const int read = file.value(QString::fromUtf8(key)).toString().toInt(&ok);
    if (ok && read >= least && read <= most) {
      value = read;
    } else {
      bad(key);
    }
  };
  const QVariant geometry = file.value(QString::fromUtf8(kGeometry));
  if (geometry.isValid()) Geometry = geometry.toByteArray();
  number(kSmoothing, 1, 4, Smoothing);
  int scale = DisplayScale;
  number(kDisplayScale, 0, 400, scale);
  if (DisplayScaleCommand(scale) != 0) {
    DisplayScale = scale;
  } else if (scale != DisplayScale) {
    bad(kDisplayScale);
  }
  RecentFiles recent;
  recent.Assign(file.value(QString::fromUtf8(kRecentFiles)).toStringList());
  RecentPaths = recent.Paths();
  file.beginGroup(QString::fromUtf8(kFoldersGroup));
  for (const QString& kind : file.childKeys()) folders_[kind] = file.value(kind).toString();
  file.endGroup();
  number(kFrames, 1, 999999999, Animation.Frames);
  int smoothCurve = Animation.SmoothCurve ? 1 : 0;
  number(kSmoothCurve, 0, 1, smoothCurve);
  Animation.SmoothCurve = smoothCurve != 0;
  number(kSamples, 0, kMostSamples, Animation.Samples);
  if (Animation.Samples == 1) {
    bad(kSamples);
    Animation.Samples = 0;
  }
  Animation.Output = file.value(QString::fromUtf8(kOutput)).toString();
  number(kFrameRate, 1, kMostFrameRate, Animation.FrameRate);
  number(kQuality, 0, kBestVideoQuality, Animation.Quality);
}

void WindowSettings::Save() {
  if (!writable_) return;
  QSettings file(path_, QSettings::IniFormat);
  if (!Geometry.isEmpty()) file.setValue(QString::fromUtf8(kGeometry), Geometry);
  file.setValue(QString::fromUtf8(kSmoothing), Smoothing);
  file.setValue(QString::fromUtf8(kDisplayScale), DisplayScale);
  file.setValue(QString::fromUtf8(kRecentFiles), RecentPaths);
  for (const auto& [kind, folder] : folders_) {
    file.setValue(QString::fromUtf8(kFoldersGroup) + QLatin1Char('/') + kind, folder);
  }
  file.setValue(QString::fromUtf8(kFrames), Animation.Frames);
  file.setValue(QString::fromUtf8(kSmoothCurve), Animation.SmoothCurve ? 1 : 0);
  file.setValue(QString::fromUtf8(kSamples), Animation.Samples);
  file.setValue(QString::fromUtf8(kOutput), Animation.Output);
  file.setValue(QString::fromUtf8(kFrameRate), Animation.FrameRate);
  file.setValue(QString::fromUtf8(kQuality), Animation.Quality);
  file.sync();
  if (file.status() != QSettings::NoError) {
    writable_ = false;  // said once
    Note(QStringLiteral("The settings cannot be written into %1; they are not kept.")
             .arg(QDir::toNativeSeparators(path_)));
  }
}

QString WindowSettings::Folder(const QString& kind) const {
  const auto found = folders_.find(kind);
  if (found == folders_.end() || !QFileInfo(found->second).isDir()) return QString();
  return found->second;
}

void WindowSettings::SetFolder(const QString& kind, const QString& folder) {
  if (!folder.isEmpty()) folders_[kind] = folder;
}

}  // namespace vexalon
