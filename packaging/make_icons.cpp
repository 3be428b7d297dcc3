// SPDX-License-Identifier: GPL-3.0-or-later
// make_icons: turns the program's one icon into the PNG sizes of the desktop's icon theme.
//
//   make_icons SOURCE OUTPUT_DIR NAME SIZE...
//
// writes OUTPUT_DIR/SIZExSIZE/apps/NAME.png for each SIZE.

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

namespace {

// The icon is pixel art: it is first enlarged by whole pixels to a multiple of the size, then
// reduced by a whole factor, so that every target pixel averages an equal block of the source.
QImage ScaledIcon(const QImage& source, int size) {
  int factor = 1;
  while ((source.width() * factor) % size != 0) ++factor;
  const int large = source.width() * factor;
  QImage image = source.scaled(large, large, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (large != size)
    image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32);
}

bool ParseSize(const char* text, int& size) {
  bool ok = false;
  size = QString::fromLocal8Bit(text).toInt(&ok);
  return ok && size >= 1 && size <= 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: make_icons SOURCE OUTPUT_DIR NAME SIZE...\n");
    return 2;
  }
  QImage source(QString::fromLocal8Bit(argv[1]));
  if (source.isNull() || source.width() != source.height()) {
    std::fprintf(stderr, "make_icons: cannot read a square image from %s\n", argv[1]);
    return 1;
  }
  source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QString outputDir = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);
  for (int n = 4; n < argc; ++n) {
    int size = 0;
    if (!ParseSize(argv[n], size)) {
      std::fprintf(stderr, "make_icons: bad size '%s'\n", argv[n]);
      return 2;
    }
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outputDir).arg(size);
    const QString path = QStringLiteral("%1/%2.png").arg(dir, name);
    if (!QDir().mkpath(dir) || !ScaledIcon(source, size).save(path, "PNG")) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
