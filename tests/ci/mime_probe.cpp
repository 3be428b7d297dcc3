// SPDX-License-Identifier: GPL-3.0-or-later
// mime_probe: prints the MIME type that the desktop's shared MIME database gives each file,
// once by name and content as a file manager asks, once by content alone.
//
//   mime_probe FILE...   (prints "FILE NAME_AND_CONTENT_TYPE CONTENT_TYPE" a line)

#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QMimeDatabase database;
  for (int n = 1; n < argc; ++n) {
    const QString path = QString::fromLocal8Bit(argv[n]);
    const QString both = database.mimeTypeForFile(path).name();
    const QString content = database.mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
    std::printf("%s %s %s\n", argv[n], qPrintable(both), qPrintable(content));
  }
  return 0;
}
