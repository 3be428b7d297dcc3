// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/recent_files.h"

#include <QFileInfo>

namespace vexalon {

namespace {

QString Clean(const QString& path) {
  return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

}  // namespace

void RecentFiles::Assign(const QStringList& paths) {
  paths_.clear();
  for (const QString& path : paths) {
    const QString clean = Clean(path);
    if (!clean.isEmpty() && !paths_.contains(clean) && paths_.size() < Capacity) paths_ << clean;
  }
}

void RecentFiles::Add(const QString& path) {
  const QString clean = Clean(path);
  if (clean.isEmpty()) return;
  paths_.removeAll(clean);
  paths_.prepend(clean);
  while (paths_.size() > Capacity) paths_.removeLast();
}

void RecentFiles::Remove(const QString& path) {
  paths_.removeAll(Clean(path));
}

}  // namespace vexalon
