// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a keys folder as the Animation dialog's "Save Keys..." does, from key files, for the
// scripts that run its render.sh on a real cluster:
//   animation_keys_folder FOLDER FRAMES WIDTHxHEIGHT PATTERN [--smooth] KEY.VXN KEY.VXN...

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jobs/animation_keys.h"
#include "jobs/key_folder.h"

int main(int argc, char** argv) {
  using namespace vexalon;
  if (argc < 7) {
    std::fprintf(stderr,
                 "usage: animation_keys_folder FOLDER FRAMES WxH PATTERN [--smooth] KEY KEY...\n");
    return 2;
  }
  AnimationScriptSettings script;
  const std::string folder = argv[1];
  script.Frames = std::atoll(argv[2]);
  if (std::sscanf(argv[3], "%dx%d", &script.Width, &script.Height) != 2) return 2;
  script.Pattern = argv[4];
  int first = 5;
  if (std::string(argv[first]) == "--smooth") {
    script.Curve = FrameCurve::CatmullRom;
    ++first;
  }
  std::vector<std::string> paths(argv + first, argv + argc);
  std::vector<SceneRecord> keys;
  std::string error;
  if (!LoadKeys(paths, keys, error)) {
    std::fprintf(stderr, "animation_keys_folder: %s\n", error.c_str());
    return 2;
  }
  script.Keys = keys.size();
  IoResult saved = SaveKeyFolder(folder, keys);
  if (saved) saved = SaveAnimationScript(folder, script);
  if (!saved) {
    std::fprintf(stderr, "animation_keys_folder: %s\n", saved.Message.c_str());
    return 1;
  }
  return 0;
}
