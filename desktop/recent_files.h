// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace vexalon {

// The parameter files opened or saved last, the newest first, each once, at most `Capacity`.
class RecentFiles {
 public:
  static constexpr int Capacity = 10;

  // Takes a list as the settings kept it: empty and repeated names are dropped, the rest cut to
  // the capacity.
  void Assign(const QStringList& paths);
  // The file goes to the front (by its absolute, clean path); the oldest falls off the end.
  void Add(const QString& path);
  void Remove(const QString& path);

  const QStringList& Paths() const { return paths_; }

 private:
  QStringList paths_;
};

}  // namespace vexalon
