// SPDX-License-Identifier: GPL-3.0-or-later
// screen_match: is the reference picture on the screen, pixel for pixel?
//
//   screen_match --reference REF.png [--save SHOT.png]   grabs the screen of $DISPLAY
//   screen_match --reference REF.png --screenshot SHOT.png
//
// The picture may sit anywhere on the screen. It is found through a few rows of the reference
// with many colour changes (one near the top, the middle and the bottom, so that a picture that
// is still being drawn, or a stray difference in one row, does not hide it); every place where
// such a row appears is then compared pixel by pixel. Prints one line.
// Exit status: 0 the picture is on screen, 1 it is not, 2 the inputs could not be used.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vexalon {
namespace {

constexpr int kMatch = 0;
constexpr int kNoMatch = 1;
constexpr int kBadInput = 2;

// Rows with fewer colour changes than this could also match a plain stretch of the screen.
constexpr int kMinChanges = 8;

struct Options {
  std::string Reference;
  std::string Screenshot;  // empty: grab the screen
  std::string Save;
};

const char kUsage[] =
    "usage: screen_match --reference REF.png [--screenshot SHOT.png | --save SHOT.png]\n";

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int k = 1; k < argc; ++k) {
    const std::string name = argv[k];
    if (k + 1 >= argc) return false;
    const std::string value = argv[++k];
    if (name == "--reference") {
      options.Reference = value;
    } else if (name == "--screenshot") {
      options.Screenshot = value;
    } else if (name == "--save") {
      options.Save = value;
    } else {
      return false;
    }
  }
  return !options.Reference.empty() && (options.Screenshot.empty() || options.Save.empty());
}

int ColourChanges(const QImage& image, int row) {
  const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
  int changes = 0;
  for (int x = 1; x < image.width(); ++x) changes += line[x] != line[x - 1];
  return changes;
}

// The row with the most colour changes in each third of the picture, if it has enough of them.
std::vector<int> AnchorRows(const QImage& reference) {
  std::vector<int> rows;
  const int h = reference.height();
  for (int band = 0; band < 3; ++band) {
    int best = -1, bestChanges = kMinChanges - 1;
    for (int row = band * h / 3; row < (band + 1) * h / 3; ++row) {
      const int changes = ColourChanges(reference, row);
      if (changes > bestChanges) best = row, bestChanges = changes;
    }
    if (best >= 0) rows.push_back(best);
  }
  return rows;
}

bool RowAt(const QImage& screen, int x, int y, const QImage& reference, int row) {
  const auto* want = reference.constScanLine(row);
  const auto* have = screen.constScanLine(y) + std::size_t(x) * sizeof(QRgb);
  return std::memcmp(have, want, std::size_t(reference.width()) * sizeof(QRgb)) == 0;
}

// Top-left corners at which one of the anchor rows appears on the screen.
std::set<std::pair<int, int>> Candidates(const QImage& screen, const QImage& reference,
                                         const std::vector<int>& anchors) {
  std::set<std::pair<int, int>> corners;
  const int lastX = screen.width() - reference.width();
  const int lastY = screen.height() - reference.height();
  for (int row : anchors) {
    for (int top = 0; top <= lastY; ++top) {
      for (int left = 0; left <= lastX; ++left) {
        if (RowAt(screen, left, top + row, reference, row)) corners.insert({left, top});
      }
    }
  }
  return corners;
}

struct Comparison {
  long long Differing = 0;
  int FirstColumn = -1, FirstRow = -1;  // in the picture
  QRgb Have = 0, Want = 0;
};

Comparison Compare(const QImage& screen, int left, int top, const QImage& reference) {
  Comparison result;
  for (int row = 0; row < reference.height(); ++row) {
    const QRgb* want = reinterpret_cast<const QRgb*>(reference.constScanLine(row));
    const QRgb* have = reinterpret_cast<const QRgb*>(screen.constScanLine(top + row)) + left;
    for (int column = 0; column < reference.width(); ++column) {
      if (have[column] == want[column]) continue;
      if (result.Differing++ == 0) {
        result.FirstColumn = column, result.FirstRow = row;
        result.Have = have[column], result.Want = want[column];
      }
    }
  }
  return result;
}

std::string Hex(QRgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", qRed(colour), qGreen(colour), qBlue(colour));
  return text;
}

bool LoadRgb(const std::string& path, const char* what, QImage& image) {
  QImage loaded(QString::fromStdString(path));
  if (loaded.isNull()) {
    std::fprintf(stderr, "screen_match: cannot read the %s %s\n", what, path.c_str());
    return false;
  }
  image = loaded.convertToFormat(QImage::Format_RGB32);
  return true;
}

bool GrabScreen(int& argc, char** argv, QImage& image) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "screen_match: DISPLAY is not set; give a --screenshot\n");
    return false;
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QPixmap grabbed = screen ? screen->grabWindow(0) : QPixmap();
  if (grabbed.isNull()) {
    std::fprintf(stderr, "screen_match: cannot grab the screen\n");
    return false;
  }
  image = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
  return true;
}

int Run(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return kBadInput;
  }
  QImage reference, screen;
  if (!LoadRgb(options.Reference, "reference", reference)) return kBadInput;
  if (options.Screenshot.empty()) {
    int qtArgc = 1;
    if (!GrabScreen(qtArgc, argv, screen)) return kBadInput;
    if (!options.Save.empty() && !screen.save(QString::fromStdString(options.Save), "PNG")) {
      std::fprintf(stderr, "screen_match: cannot write %s\n", options.Save.c_str());
      return kBadInput;
    }
  } else if (!LoadRgb(options.Screenshot, "screenshot", screen)) {
    return kBadInput;
  }

  const int w = reference.width(), h = reference.height();
  if (screen.width() < w || screen.height() < h) {
    std::printf("no match: the screen (%d x %d) is smaller than the %d x %d picture\n",
                screen.width(), screen.height(), w, h);
    return kNoMatch;
  }
  const std::vector<int> anchors = AnchorRows(reference);
  if (anchors.empty()) {
    std::fprintf(stderr, "screen_match: the reference has no row distinctive enough to find\n");
    return kBadInput;
  }

  const std::set<std::pair<int, int>> corners = Candidates(screen, reference, anchors);
  if (corners.empty()) {
    std::string rows;
    for (int row : anchors) rows += (rows.empty() ? "" : ", ") + std::to_string(row);
    std::printf("no match: rows %s of the %d x %d picture appear nowhere on the screen\n",
                rows.c_str(), w, h);
    return kNoMatch;
  }
  Comparison best;
  std::pair<int, int> bestCorner;
  for (const auto& corner : corners) {
    const Comparison c = Compare(screen, corner.first, corner.second, reference);
    if (c.Differing == 0) {
      std::printf("match: the %d x %d picture is on the screen at (%d, %d), every pixel equal\n", w,
                  h, corner.first, corner.second);
      return kMatch;
    }
    if (best.FirstRow < 0 || c.Differing < best.Differing) best = c, bestCorner = corner;
  }
  std::printf(
      "no match: the picture is at (%d, %d) but %lld of %lld pixels differ; the first at column "
      "%d, row %d: %s on the screen, %s expected\n",
      bestCorner.first, bestCorner.second, best.Differing, (long long)w * h, best.FirstColumn,
      best.FirstRow, Hex(best.Have).c_str(), Hex(best.Want).c_str());
  return kNoMatch;
}

}  // namespace
}  // namespace vexalon

int main(int argc, char** argv) {
  return vexalon::Run(argc, argv);
}
