// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/render_options.h"

#include <cstring>

#include "image/picture_file.h"
#include "render/frame_pattern.h"

namespace vexalon {

const char kRenderVersion[] = "vexalon-render " VEXALON_VERSION "\n";

const char kRenderUsage[] =
    "Usage: vexalon-render [OPTION]...\n"
    "   or: vexalon-render --animate KEY.VXN KEY.VXN... --frames N [OPTION]...\n"
    "   or: vexalon-render --join -o POSTER TILE...\n"
    "Renders one picture of a quaternion Julia set, exactly as the Vexalon desktop\n"
    "program shows it, and writes it as an 8-bit palette PNG or BMP; or the frames\n"
    "of an animation through key parameter files; or one tile of a large picture.\n"
    "\n"
    "  --params FILE.VXN        take the parameters from a parameter file\n"
    "                           (default: the built-in defaults)\n"
    "  --size WIDTHxHEIGHT      image size in pixels, 1 to 65535 each (default 640x480)\n"
    "  --edge-trace             use the edge-trace renderer instead of the plain scan\n"
    "  --min-subdivision N      minimum subdivision of the edge-trace renderer, 1 to 5\n"
    "                           (default 1)\n"
    "  --palette FILE           colour the picture with a palette file: a JASC palette\n"
    "                           when the name ends in PAL (any letter case), else a\n"
    "                           Fractint map (default: the built-in gradient)\n"
    "  --threads N              number of evaluation threads, at least 1\n"
    "                           (default: one per usable processor)\n"
    "  --save-params FILE.VXN   write the parameters in force into FILE, keeping\n"
    "                           everything else the file holds; without -o nothing\n"
    "                           is rendered\n"
    "  -o OUT                   write the picture to OUT: a BMP when OUT ends in .bmp,\n"
    "                           else a PNG; pixel values are the palette indices\n"
    "  --skip-existing          leave every output file that already exists (picture,\n"
    "                           frame, tile or parameter file); every file is written\n"
    "                           whole or not at all, so an existing one is complete\n"
    "  --help                   show this help and exit\n"
    "  --version                show the version and exit\n"
    "\n"
    "Animations:\n"
    "  --animate KEY.VXN KEY.VXN [KEY.VXN...]\n"
    "                           render the frames of an animation through two or more\n"
    "                           key parameter files; -o and --save-params then take a\n"
    "                           file name pattern with the frame number written as %d\n"
    "                           or %0Wd, say frames/f_%04d.png (%% for a % sign)\n"
    "  --frames N               the number of frames, at least 1: the first on the\n"
    "                           first key, the last on the last, evenly spread\n"
    "  --smooth                 float values follow a Catmull-Rom curve through the\n"
    "                           keys instead of straight lines from key to key\n"
    "  --frame-range A-B        render only frames A to B, counted from 0, inclusive;\n"
    "                           each is the very file a full run writes for it\n"
    "\n"
    "Posters:\n"
    "  --region X,Y,W,H         render only the W x H rectangle of the --size\n"
    "                           picture whose top-left corner is column X, row Y\n"
    "                           (rows counted from the top), plain scan only, as a\n"
    "                           PNG tile that records its place (an oFFs chunk) and\n"
    "                           the picture's size (a tEXt chunk)\n"
    "  --join -o POSTER TILE... join tiles into the whole picture: the very file one\n"
    "                           run of the whole picture writes. Tiles that overlap,\n"
    "                           leave a gap, or disagree on the size or the palette\n"
    "                           are refused\n"
    "\n"
    "Index 0 is the background, 1 to 254 the lit surface, 255 surface turned away\n"
    "from the light. Exit status: 0 on success, 2 for bad input (nothing is written),\n"
    "1 when the output cannot be written.\n"
    "\n"
    "Environment: VEXALON_SCALAR=1 evaluates on the scalar path alone, as on a\n"
    "processor without AVX2 and FMA; the picture is the same.\n";

namespace {

// A decimal number of at most `digits` digits, from `low` to `high`.
template <typename Number>
bool ParseNumber(const std::string& text, Number low, Number high, Number& value,
                 std::size_t digits = 5) {
  if (text.empty() || text.size() > digits) return false;
  Number result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result < low || result > high) return false;
  value = result;
  return true;
}

bool ParseSize(const std::string& text, int& width, int& height) {
  const std::string::size_type x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  return ParseNumber(text.substr(0, x), 1, 65535, width) &&
         ParseNumber(text.substr(x + 1), 1, 65535, height);
}

// "A-B", both counted from 0.
bool ParseFrameRange(const std::string& text, int64_t& first, int64_t& last) {
  const std::string::size_type dash = text.find('-');
  if (dash == std::string::npos) return false;
  const int64_t most = 999999999;
  return ParseNumber<int64_t>(text.substr(0, dash), 0, most, first, 9) &&
         ParseNumber<int64_t>(text.substr(dash + 1), 0, most, last, 9);
}

// "X,Y,W,H".
bool ParseRegion(const std::string& text, PictureRegion& region) {
  int numbers[4];
  std::string::size_type start = 0;
  for (int n = 0; n < 4; ++n) {
    const std::string::size_type comma = n < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return false;
    const int low = n < 2 ? 0 : 1;
    if (!ParseNumber(text.substr(start, comma - start), low, 65535, numbers[n])) return false;
    start = comma + 1;
  }
  region = {numbers[0], numbers[1], numbers[2], numbers[3]};
  return true;
}

bool TakesValue(const std::string& option) {
  static const char* const kValueOptions[] = {
      "--params",      "--size", "--min-subdivision", "--palette",     "--threads",
      "--save-params", "-o",     "--frames",          "--frame-range", "--region"};
  for (const char* name : kValueOptions) {
    if (option == name) return true;
  }
  return false;
}

bool SetValue(const std::string& option, const std::string& value, RenderOptions& options,
              std::string& error) {
  if (value.empty() && option != "--size") {
    error = "option '" + option + "' needs a non-empty value";
    return false;
  }
  if (option == "--params") {
    options.ParamsPath = value;
  } else if (option == "--palette") {
    options.PalettePath = value;
  } else if (option == "--save-params") {
    options.SaveParamsPath = value;
  } else if (option == "-o") {
    options.OutputPath = value;
  } else if (option == "--size") {
    if (!ParseSize(value, options.Width, options.Height)) {
      error = "bad size '" + value + "': give WIDTHxHEIGHT, each from 1 to 65535";
      return false;
    }
  } else if (option == "--min-subdivision") {
    if (!ParseNumber(value, 1, 5, options.MinSubdivision)) {
      error = "bad minimum subdivision '" + value + "': give 1 to 5";
      return false;
    }
  } else if (option == "--threads") {
    if (!ParseNumber(value, 1, 1024, options.Threads)) {
      error = "bad thread count '" + value + "': give 1 to 1024";
      return false;
    }
  } else if (option == "--frames") {
    if (!ParseNumber<int64_t>(value, 1, 999999999, options.Frames, 9)) {
      error = "bad frame count '" + value + "': give 1 to 999999999";
      return false;
    }
  } else if (option == "--frame-range") {
    if (!ParseFrameRange(value, options.FirstFrame, options.LastFrame)) {
      error = "bad frame range '" + value + "': give FIRST-LAST, frames counted from 0";
      return false;
    }
    options.HasFrameRange = true;
  } else if (option == "--region") {
    if (!ParseRegion(value, options.Region)) {
      error = "bad region '" + value + "': give X,Y,WIDTH,HEIGHT in pixels";
      return false;
    }
    options.HasRegion = true;
  }
  return true;
}

bool CheckPattern(const std::string& option, const std::string& text, std::string& error) {
  FramePattern pattern;
  if (text.empty() || pattern.Parse(text, error)) return true;
  error = option + ": " + error;
  return false;
}

bool CheckAnimation(const RenderOptions& options, std::string& error) {
  if (!options.Animate()) {
    if (options.Frames > 0 || options.Smooth || options.HasFrameRange) {
      error = "--frames, --smooth and --frame-range belong to --animate";
      return false;
    }
    return true;
  }
  if (options.Frames == 0) {
    error = "--animate needs the number of frames: --frames N";
    return false;
  }
  if (!options.ParamsPath.empty() || options.HasRegion) {
    error = "--animate takes its parameters from the keys: leave out --params and --region";
    return false;
  }
  if (options.HasFrameRange &&
      (options.FirstFrame > options.LastFrame || options.LastFrame >= options.Frames)) {
    error = "frame range " + std::to_string(options.FirstFrame) + "-" +
            std::to_string(options.LastFrame) + " is not within the frames 0-" +
            std::to_string(options.Frames - 1);
    return false;
  }
  return CheckPattern("-o", options.OutputPath, error) &&
         CheckPattern("--save-params", options.SaveParamsPath, error);
}

bool CheckRegion(const RenderOptions& options, std::string& error) {
  if (!options.HasRegion) return true;
  const PictureRegion& r = options.Region;
  if (options.EdgeTrace) {
    error = "--region renders with the plain scan only: leave out --edge-trace";
    return false;
  }
  if (int64_t(r.Left) + r.Width > options.Width || int64_t(r.Top) + r.Height > options.Height) {
    error = "region " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
            std::to_string(r.Width) + "," + std::to_string(r.Height) + " does not lie within the " +
            std::to_string(options.Width) + "x" + std::to_string(options.Height) + " picture";
    return false;
  }
  if (options.OutputPath.empty() ||
      PictureFormatOf(options.OutputPath, PictureFormat::Png) == PictureFormat::Bmp) {
    error = "a tile is written as a PNG: give -o TILE.png";
    return false;
  }
  return true;
}

}  // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error) {
  std::vector<std::string> loose;  // arguments that are no option: the tiles of --join
  bool otherThanJoin = false;      // an option that --join does not take
  for (int n = 1; n < argc; ++n) {
    const std::string option = argv[n];
    if (option == "--help" || option == "-h") {
      options.Help = true;
      return true;
    }
    if (option == "--version") {
      options.Version = true;
      return true;
    }
    otherThanJoin = otherThanJoin || (option != "--join" && option != "-o" && option[0] == '-');
    if (option == "--edge-trace") {
      options.EdgeTrace = true;
    } else if (option == "--smooth") {
      options.Smooth = true;
    } else if (option == "--skip-existing") {
      options.SkipExisting = true;
    } else if (option == "--join") {
      options.Join = true;
    } else if (option == "--animate") {
      options.KeyPaths.clear();
      while (n + 1 < argc && argv[n + 1][0] != '-' && argv[n + 1][0] != '\0') {
        options.KeyPaths.push_back(argv[++n]);
      }
      if (options.KeyPaths.size() < 2) {
        error = "--animate needs at least two key parameter files";
        return false;
      }
    } else if (TakesValue(option)) {
      if (n + 1 >= argc) {
        error = "option '" + option + "' needs a value";
        return false;
      }
      if (!SetValue(option, argv[++n], options, error)) return false;
    } else if (!option.empty() && option[0] == '-') {
      error = "unknown option '" + option + "'";
      return false;
    } else {
      loose.push_back(option);
    }
  }
  if (options.Join) {
    if (otherThanJoin || options.OutputPath.empty() || loose.empty()) {
      error = "--join takes -o POSTER and the tiles, nothing else";
      return false;
    }
    options.TilePaths = loose;
    return true;
  }
  if (!loose.empty()) {
    error = "unexpected argument '" + loose.front() + "'";
    return false;
  }
  if (options.OutputPath.empty() && options.SaveParamsPath.empty()) {
    error = "nothing to do: give -o OUT to render, or --save-params FILE";
    return false;
  }
  return CheckAnimation(options, error) && CheckRegion(options, error);
}

}  // namespace vexalon
