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

// What render.sh renders: the keys of the folder, the frames and their pictures. The folder
// keeps them in animation.ini too, so that the Animation dialog can take them up again.
struct AnimationScriptSettings {
  std::size_t Keys = 2;
  long long Frames = 60;
  FrameCurve Curve = FrameCurve::Linear;
  int Width = 640;
  int Height = 480;
  std::string Pattern;  // the frame pattern of -o, taken from the keys' folder when relative
  int Supersample = 0;  // N of --supersample N; 0 for none
  // Where the window's Render writes, absolute ("~/" expanded), for render.sh's
  // --where-the-window-writes; empty when the window had none.
  std::string WindowPattern;
  std::string Output;  // the Animation dialog's Output field as it was typed
  // A video's (a Pattern ending in .mp4 or .webm): frames a second and quality (--fps,
  // --quality).
  int FrameRate = 25;
  int Quality = 75;
};

// The pattern render.sh writes by default for frames that the window writes as `pattern`: a
// relative one as it is (render.sh takes it from its own folder); of an absolute one the last
// part of the path, or the shortest last parts that hold the frame number.
std::string PatternBesideKeys(const std::string& pattern);

// A POSIX shell script that runs in its own folder: without arguments it renders the frames
// into that folder with vexalon-render; -o PATTERN writes them elsewhere,
// --where-the-window-writes where the window's Render writes them; "sbatch" submits them to
// Slurm as a job array through cli/farm/render-animation.sbatch. A pattern that ends in .mp4 or
// .webm is a video: rendered at once, or with "sbatch" its frames as the array (into the folder
// NAME-frames beside the video NAME.mp4) and the video as a job after it
// (cli/farm/submit-animation.sh). It says where the frames go before it starts.
std::string AnimationScript(const AnimationScriptSettings& settings);

// Writes render.sh (executable) and animation.ini into the folder.
IoResult SaveAnimationScript(const std::string& folder, const AnimationScriptSettings& settings);

// The text of animation.ini, and the settings read back from it. Reading keeps what the text
// does not give, or gives out of order, as it was (Keys stays); false when the text is no
// animation settings at all.
std::string AnimationSettingsText(const AnimationScriptSettings& settings);
bool ReadAnimationSettings(const std::string& text, AnimationScriptSettings& settings);

// The settings animation.ini of the folder records; false when it has none (keys saved by an
// older version, say) or cannot be read.
bool LoadAnimationSettings(const std::string& folder, AnimationScriptSettings& settings);

}  // namespace vexalon
