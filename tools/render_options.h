#pragma once

#include <string>

namespace vexalon {

struct RenderOptions {
  std::string ParamsPath;
  std::string PalettePath;
  std::string SaveParamsPath;
  std::string OutputPath;
  int Width = 640;
  int Height = 480;
  bool EdgeTrace = false;
  int MinSubdivision = 1;
  int Threads = 0;  // 0: one per core
  bool Help = false;
};

// Parses the command line. On a mistake returns false with a message in `error`.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error);

extern const char kRenderUsage[];

}  // namespace vexalon
