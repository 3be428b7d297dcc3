// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/key_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/file_io.h"
#include "jobs/animation_keys.h"
#include "jobs/frame_pattern.h"
#include "params/parameter_file.h"

namespace vexalon {

namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The word for a POSIX shell: in single quotes unless it is plain.
std::string ShellWord(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.' || c == '/' || c == '=' || c == ',';
    plain = plain && safe;
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The folders of the first and the last frame, which render.sh makes as the dialog's Render
// does; none for frames beside render.sh or a pattern that vexalon-render refuses.
std::vector<std::string> FrameFolders(const AnimationScriptSettings& s) {
  FramePattern pattern;
  std::string error;
  std::vector<std::string> folders;
  if (!pattern.Parse(s.Pattern, error)) return folders;
  for (const long long frame : {0LL, s.Frames - 1}) {
    const std::string file = pattern.FileName(frame);
    const std::string::size_type slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0) continue;
    const std::string folder = file.substr(0, slash);
    if (folders.empty() || folders.back() != folder) folders.push_back(folder);
  }
  return folders;
}

}  // namespace

std::string KeyFileName(std::size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "key_%02zu.vxn", index);
  return name;
}

IoResult SaveKeyFolder(const std::string& folder, const std::vector<SceneRecord>& keys) {
  for (std::size_t n = 0; n < keys.size(); ++n) {
    const std::string problem = UnwritableValue(keys[n]);
    if (!problem.empty()) {
      return IoResult::Failure(
          EINVAL, "Cannot write \"" + InFolder(folder, KeyFileName(n)) + "\": " + problem);
    }
  }
  for (std::size_t n = 0; n < keys.size(); ++n) {
    const IoResult written =
        WriteFileAtomically(InFolder(folder, KeyFileName(n)), WriteScene("", keys[n]));
    if (!written) return written;
  }
  for (std::size_t n = keys.size();; ++n) {
    const std::string stale = InFolder(folder, KeyFileName(n));
    if (!Exists(stale)) break;
    if (::unlink(stale.c_str()) != 0) return SystemFailure("remove", stale, errno);
  }
  return IoResult::Success();
}

bool LoadKeyFolder(const std::string& folder, std::vector<SceneRecord>& keys, std::string& error) {
  std::vector<SceneRecord> read;
  for (std::size_t n = 0;; ++n) {
    const std::string path = InFolder(folder, KeyFileName(n));
    if (n > 0 && !Exists(path)) break;
    SceneRecord key;
    if (!LoadKey(path, key, error)) return false;
    read.push_back(key);
  }
  keys = std::move(read);
  return true;
}

std::string AnimationScript(const AnimationScriptSettings& s) {
  std::string keys;
  for (std::size_t n = 0; n < s.Keys; ++n) keys += " " + KeyFileName(n);
  const std::string frames = std::to_string(s.Frames);
  const std::string pattern = ShellWord(s.Pattern);
  const bool catmullRom = s.Curve == FrameCurve::CatmullRom;
  const std::string curve = catmullRom ? " --smooth" : "";
  const std::string samples =
      s.Supersample > 0 ? " --supersample " + std::to_string(s.Supersample) : "";
  const std::string size = " --size " + std::to_string(s.Width) + "x" + std::to_string(s.Height);
  std::string script;
  script += "#!/bin/sh\n";
  script += "# An animation saved by Vexalon: " + frames + " frames through the " +
            std::to_string(s.Keys) + " keys of this folder, " + std::to_string(s.Width) + " x " +
            std::to_string(s.Height) + (catmullRom ? ", on the smooth curve" : "") +
            (s.Supersample > 0 ? ", " + std::to_string(s.Supersample) + " x " +
                                     std::to_string(s.Supersample) + " samples a pixel"
                               : "") +
            ".\n";
  script += "#   sh render.sh          renders the frames here with vexalon-render\n";
  script += "#                         ($VEXALON_RENDER, else the one on PATH)\n";
  script += "#   sh render.sh sbatch   submits them to Slurm as a job array of $TASKS tasks\n";
  script += "#                         (8) of $CPUS CPUs (16) through render-animation.sbatch\n";
  script += "#                         in the folder $FARM (cli/farm of Vexalon's sources)\n";
  script += "# A relative frame pattern is taken from this folder; a relative VEXALON_RENDER or\n";
  script += "# FARM from the folder render.sh was started in.\n";
  script += "set -e\n";
  // "$(...)" drops a name's last newlines: the folders are read with a dot after them.
  script += "start=$(pwd; echo .)\n";
  script += "start=${start%??}\n";
  script += "here=$(dirname -- \"$0\"; echo .)\n";
  script += "here=${here%??}\n";
  script += "case $here in /*) ;; *) here=$start/$here ;; esac\n";
  script += "VEXALON_RENDER=${VEXALON_RENDER:-vexalon-render}\n";
  script += "case $VEXALON_RENDER in /*) ;; */*) VEXALON_RENDER=$start/$VEXALON_RENDER ;; esac\n";
  script += "export VEXALON_RENDER\n";
  script += "case ${FARM:-} in '' | /*) ;; *) FARM=$start/$FARM ;; esac\n";
  script += "cd \"$here\"\n";
  for (const std::string& folder : FrameFolders(s)) {
    script += "mkdir -p -- " + ShellWord(folder) + "\n";
  }
  script += "if [ \"${1:-}\" = sbatch ]; then\n";
  script += "  exec sbatch --array=0-$((${TASKS:-8} - 1)) --cpus-per-task=\"${CPUS:-16}\" \\\n";
  script +=
      "    \"${FARM:?set FARM to the folder of render-animation.sbatch}/render-animation.sbatch\" "
      "\\\n";
  script += "    " + frames + " " + pattern + keys + " --" + size + curve + samples + "\n";
  script += "fi\n";
  script += "exec \"$VEXALON_RENDER\" --animate" + keys + " --frames " + frames + curve + size +
            samples + " -o " + pattern + "\n";
  return script;
}

IoResult SaveAnimationScript(const std::string& folder, const AnimationScriptSettings& settings) {
  const std::string path = InFolder(folder, "render.sh");
  const IoResult written = WriteFileAtomically(path, AnimationScript(settings));
  if (!written) return written;
  // Executable for whoever may read it (umask is per process and racy to read in a threaded one).
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return SystemFailure("read", path, errno);
  const mode_t mode = info.st_mode & 07777;
  if (::chmod(path.c_str(), mode | ((mode & 0444) >> 2)) != 0) {
    return SystemFailure("make executable", path, errno);
  }
  return IoResult::Success();
}

}  // namespace vexalon
