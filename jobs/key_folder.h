// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/io_result.h"
#include "engine/scene_record.h"
#include "view/keyframe_animation.h"

namespace vexalon {

// The file of key `index` in a keys folder: "key_00.vxn", "key_01.vxn", ... "key_100.vxn".
std::string KeyFileName(std::size_t index);

// Writes the keys into the folder as key_00.vxn, key_01.vxn, ... each holding its key alone,
// and removes the key files that follow them from an earlier save, so that the folder reads
// back as these keys. A key with a value no file can hold is refused before anything is
// written; otherwise stops at the first failure.
IoResult SaveKeyFolder(const std::string& folder, const std::vector<SceneRecord>& keys);

// Reads key_00.vxn, key_01.vxn, ... up to the first that is missing, each over the default
// record. False with a message when there is no key_00.vxn or a key cannot be read.
bool LoadKeyFolder(const std::string& folder, std::vector<SceneRecord>& keys, std::string& error);

// What render.sh renders: the keys of the folder, the frames and their pictures.
struct AnimationScriptSettings {
  std::size_t Keys = 2;
  long long Frames = 60;
  FrameCurve Curve = FrameCurve::Linear;
  int Width = 640;
  int Height = 480;
  std::string Pattern;  // the frame pattern of -o
  int Supersample = 0;  // N of --supersample N; 0 for none
};

// A POSIX shell script that runs in its own folder: without arguments it renders the frames
// with vexalon-render; with "sbatch" it submits them to Slurm as a job array through
// cli/farm/render-animation.sbatch.
std::string AnimationScript(const AnimationScriptSettings& settings);

// Writes render.sh into the folder, executable.
IoResult SaveAnimationScript(const std::string& folder, const AnimationScriptSettings& settings);

}  // namespace vexalon
