// SPDX-License-Identifier: GPL-3.0-or-later
// picture_probe: small questions about pictures and the screen, for the desktop stress run.
//
//   picture_probe same WHOLE PART [X Y]   is PART, pixel for pixel, the area of WHOLE whose
//                                         top-left corner is (X, Y)? Without X and Y both
//                                         pictures must also have the same size.
//   picture_probe changes MILLISECONDS    does the screen of $DISPLAY change within that time?
//   picture_probe grab OUT.png            writes the screen of $DISPLAY
//   picture_probe enlarged IN OUT FACTOR  writes IN enlarged FACTOR times each way, every pixel
//                                         a square of its colour, as OUT (PNG)
//   picture_probe frames COUNT X Y W H [SAVE]
//                                         grabs the W x H area at (X, Y) of the screen COUNT
//                                         times, as fast as it can: is none of them blank (one
//                                         colour, as a cleared picture is)? It says how many
//                                         changed from the one before, and saves the frames as
//                                         SAVE-NNN.png when SAVE is given.
//
// Pictures are PNG or BMP files (anything Qt reads); colours are compared after the palette is
// applied. Prints one line. Exit status: 0 yes (or written), 1 no, 2 the inputs could not be used.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vexalon {
namespace {

constexpr int kYes = 0;
constexpr int kNo = 1;
constexpr int kBadInput = 2;

const char kUsage[] =
    "usage: picture_probe same WHOLE PART [X Y] | changes MILLISECONDS | grab OUT.png |\n"
    "       enlarged IN OUT FACTOR | frames COUNT X Y W H [SAVE]\n";

bool Load(const char* path, QImage& image) {
  const QImage loaded(QString::fromLocal8Bit(path));
  if (loaded.isNull()) {
    std::fprintf(stderr, "picture_probe: cannot read the picture %s\n", path);
    return false;
  }
  image = loaded.convertToFormat(QImage::Format_RGB32);
  return true;
}

bool ToNumber(const char* text, int& value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < 0 || number > 100000) return false;
  value = int(number);
  return true;
}

int Same(int argc, char** argv) {
  if (argc != 4 && argc != 6) return std::fputs(kUsage, stderr), kBadInput;
  QImage whole, part;
  if (!Load(argv[2], whole) || !Load(argv[3], part)) return kBadInput;
  int left = 0, top = 0;
  if (argc == 6 && (!ToNumber(argv[4], left) || !ToNumber(argv[5], top))) {
    return std::fputs(kUsage, stderr), kBadInput;
  }
  if (argc == 4 && whole.size() != part.size()) {
    std::printf("differ: %d x %d against %d x %d pixels\n", whole.width(), whole.height(),
                part.width(), part.height());
    return kNo;
  }
  if (left + part.width() > whole.width() || top + part.height() > whole.height()) {
    std::printf("differ: the %d x %d picture at (%d, %d) does not fit into %d x %d\n", part.width(),
                part.height(), left, top, whole.width(), whole.height());
    return kNo;
  }
  long long differing = 0;
  int firstX = 0, firstY = 0;
  for (int y = 0; y < part.height(); ++y) {
    const QRgb* want = reinterpret_cast<const QRgb*>(part.constScanLine(y));
    const QRgb* have = reinterpret_cast<const QRgb*>(whole.constScanLine(top + y)) + left;
    for (int x = 0; x < part.width(); ++x) {
      if (have[x] != want[x] && differing++ == 0) firstX = x, firstY = y;
    }
  }
  if (differing == 0) {
    std::printf("same: %d x %d pixels at (%d, %d)\n", part.width(), part.height(), left, top);
    return kYes;
  }
  std::printf("differ: %lld of %lld pixels, the first at column %d, row %d\n", differing,
              (long long)part.width() * part.height(), firstX, firstY);
  return kNo;
}

bool Grab(QImage& image) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QPixmap grabbed = screen ? screen->grabWindow(0) : QPixmap();
  if (grabbed.isNull()) {
    std::fprintf(stderr, "picture_probe: cannot grab the screen\n");
    return false;
  }
  image = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
  return true;
}

int ScreenCommand(int argc, char** argv) {
  const std::string command = argv[1];
  if (argc != 3) return std::fputs(kUsage, stderr), kBadInput;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "picture_probe: DISPLAY is not set\n");
    return kBadInput;
  }
  int milliseconds = 0;
  if (command == "changes" && !ToNumber(argv[2], milliseconds)) {
    return std::fputs(kUsage, stderr), kBadInput;
  }
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QImage first;
  if (!Grab(first)) return kBadInput;
  if (command == "grab") {
    if (!first.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
      std::fprintf(stderr, "picture_probe: cannot write %s\n", argv[2]);
      return kBadInput;
    }
    std::printf("grabbed: %d x %d pixels\n", first.width(), first.height());
    return kYes;
  }
  QThread::msleep(static_cast<unsigned long>(milliseconds));
  QImage second;
  if (!Grab(second)) return kBadInput;
  if (second != first) {
    std::printf("changes: the screen changed within %d ms\n", milliseconds);
    return kYes;
  }
  std::printf("still: the screen stayed the same for %d ms\n", milliseconds);
  return kNo;
}

// One colour, seen on a grid of samples every 5 pixels.
bool Blank(const QImage& picture) {
  const QRgb first = picture.pixel(0, 0);
  for (int y = 0; y < picture.height(); y += 5) {
    const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); x += 5) {
      if (row[x] != first) return false;
    }
  }
  return true;
}

int Frames(int argc, char** argv) {
  int count = 0, left = 0, top = 0, width = 0, height = 0;
  if ((argc != 7 && argc != 8) || !ToNumber(argv[2], count) || !ToNumber(argv[3], left) ||
      !ToNumber(argv[4], top) || !ToNumber(argv[5], width) || !ToNumber(argv[6], height) ||
      count < 1 || width < 1 || height < 1) {
    return std::fputs(kUsage, stderr), kBadInput;
  }
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::fputs("picture_probe: no screen\n", stderr), kBadInput;
  QElapsedTimer clock;
  clock.start();
  QImage last;
  int changes = 0, blank = 0, firstBlank = -1;
  for (int n = 0; n < count; ++n) {
    const QImage frame = screen->grabWindow(0, left, top, width, height)
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (frame.size() != QSize(width, height)) {
      std::fprintf(stderr, "picture_probe: the area is not on the screen\n");
      return kBadInput;
    }
    if (!last.isNull() && frame != last) ++changes;
    if (Blank(frame) && blank++ == 0) firstBlank = n;
    if (argc == 8) frame.save(QString::asprintf("%s-%03d.png", argv[7], n), "PNG");
    last = frame;
  }
  const double seconds = clock.elapsed() / 1000.0;
  std::printf("%d frames in %.2f s: %d changes, %d blank", count, seconds, changes, blank);
  if (blank) std::printf(" (the first is frame %d)", firstBlank);
  std::printf("\n");
  return blank ? kNo : kYes;
}

int Enlarged(int argc, char** argv) {
  int factor = 0;
  QImage in;
  if (argc != 5 || !ToNumber(argv[4], factor) || factor < 1) {
    return std::fputs(kUsage, stderr), kBadInput;
  }
  if (!Load(argv[2], in)) return kBadInput;
  const QImage out = in.scaled(in.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (!out.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "picture_probe: cannot write %s\n", argv[3]);
    return kBadInput;
  }
  std::printf("enlarged: %d x %d pixels\n", out.width(), out.height());
  return kYes;
}

int Run(int argc, char** argv) {
  if (argc < 2) return std::fputs(kUsage, stderr), kBadInput;
  if (std::string(argv[1]) == "enlarged") return Enlarged(argc, argv);
  const std::string command = argv[1];
  if (command == "same") return Same(argc, argv);
  if (command == "frames") return Frames(argc, argv);
  if (command == "changes" || command == "grab") return ScreenCommand(argc, argv);
  std::fputs(kUsage, stderr);
  return kBadInput;
}

}  // namespace
}  // namespace vexalon

int main(int argc, char** argv) {
  return vexalon::Run(argc, argv);
}
