#include "tools/render_options.h"

#include <cstring>

namespace vexalon {

const char kRenderUsage[] =
    "Usage: vexalon-render [OPTION]...\n"
    "Renders one picture of a quaternion Julia set, exactly as the Vexalon desktop\n"
    "program shows it, and writes it as an 8-bit palette PNG or BMP.\n"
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
    "                           (default: one per core)\n"
    "  --save-params FILE.VXN   write the parameters in force into FILE, keeping\n"
    "                           everything else the file holds; without -o nothing\n"
    "                           is rendered\n"
    "  -o OUT                   write the picture to OUT: a BMP when OUT ends in .bmp,\n"
    "                           else a PNG; pixel values are the palette indices\n"
    "  --help                   show this help and exit\n"
    "\n"
    "Index 0 is the background, 1 to 254 the lit surface, 255 surface turned away\n"
    "from the light. Exit status: 0 on success, 2 for bad input (nothing is written),\n"
    "1 when the output cannot be written.\n"
    "\n"
    "Environment: VEXALON_SCALAR=1 evaluates on the scalar path alone, as on a\n"
    "processor without AVX2 and FMA; the picture is the same.\n";

namespace {

// A decimal number of at most five digits, from `low` to `high`.
bool ParseNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 5) return false;
  int result = 0;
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

}  // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error) {
  for (int n = 1; n < argc; ++n) {
    const std::string option = argv[n];
    if (option == "--help" || option == "-h") {
      options.Help = true;
      return true;
    }
    if (option == "--edge-trace") {
      options.EdgeTrace = true;
      continue;
    }
    const bool takesValue = option == "--params" || option == "--size" ||
                            option == "--min-subdivision" || option == "--palette" ||
                            option == "--threads" || option == "--save-params" || option == "-o";
    if (!takesValue) {
      error = "unknown option '" + option + "'";
      return false;
    }
    if (n + 1 >= argc) {
      error = "option '" + option + "' needs a value";
      return false;
    }
    const std::string value = argv[++n];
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
    }
    if (value.empty() && option != "--size") {
      error = "option '" + option + "' needs a non-empty value";
      return false;
    }
  }
  if (options.OutputPath.empty() && options.SaveParamsPath.empty()) {
    error = "nothing to do: give -o OUT to render, or --save-params FILE";
    return false;
  }
  return true;
}

}  // namespace vexalon
