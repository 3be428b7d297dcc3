// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/key_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "common/file_io.h"
#include "jobs/animation_keys.h"
#include "jobs/frame_pattern.h"
#include "jobs/output_formats.h"
#include "params/ini_profile.h"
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

// The folders of the first and the last frame of the pattern, which render.sh makes as the
// dialog's Render does; none for frames beside render.sh or a pattern that vexalon-render
// refuses.
std::vector<std::string> FrameFolders(const std::string& text, long long frames) {
  FramePattern pattern;
  std::string error;
  std::vector<std::string> folders;
  if (!pattern.Parse(text, error)) return folders;
  for (const long long frame : {0LL, frames - 1}) {
    const std::string file = pattern.FileName(frame);
    const std::string::size_type slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0) continue;
    const std::string folder = file.substr(0, slash);
    if (folders.empty() || folders.back() != folder) folders.push_back(folder);
  }
  return folders;
}

// The shell's case branch that makes the folders of one of the script's own patterns.
std::string MakeFoldersCase(const std::string& pattern, long long frames) {
  const std::vector<std::string> folders = FrameFolders(pattern, frames);
  if (pattern.empty() || folders.empty()) return "";
  std::string line = "  " + ShellWord(pattern) + ") mkdir -p --";
  for (const std::string& folder : folders) line += " " + ShellWord(folder);
  return line + " ;;\n";
}

// A text for a comment line: a line break would end the comment.
std::string CommentText(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = '?';
  }
  return text;
}

const char kSettingsSection[] = "Animation";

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

std::string PatternBesideKeys(const std::string& pattern) {
  if (pattern.empty() || pattern[0] != '/') return pattern;
  // The shortest tail of the path that still holds the frame number.
  FramePattern parsed;
  std::string error;
  for (std::string::size_type slash = pattern.rfind('/');; slash = pattern.rfind('/', slash - 1)) {
    const std::string tail = pattern.substr(slash + 1);
    if (parsed.Parse(tail, error)) return tail;
    if (slash == 0) break;
  }
  return pattern.substr(pattern.rfind('/') + 1);  // no pattern at all: refused where it runs
}

std::string AnimationScript(const AnimationScriptSettings& s) {
  std::string keys;
  for (std::size_t n = 0; n < s.Keys; ++n) keys += " " + KeyFileName(n);
  const std::string frames = std::to_string(s.Frames);
  const bool catmullRom = s.Curve == FrameCurve::CatmullRom;
  const std::string curve = catmullRom ? " --smooth" : "";
  const std::string samples =
      s.Supersample > 0 ? " --supersample " + std::to_string(s.Supersample) : "";
  const std::string size = " --size " + std::to_string(s.Width) + "x" + std::to_string(s.Height);
  const std::string video =
      " --fps " + std::to_string(s.FrameRate) + " --quality " + std::to_string(s.Quality);
  OutputFormat format;
  std::string ignored;
  const bool isVideo =
      OutputFormatOf(s.Pattern, format, ignored) && format.Kind == OutputKind::Video;
  std::string script;
  script += "#!/bin/sh\n";
  script += "# An animation saved by Vexalon: " + frames + " frames through the " +
            std::to_string(s.Keys) + " keys of this folder, " + std::to_string(s.Width) + " x " +
            std::to_string(s.Height) + (catmullRom ? ", on the smooth curve" : "") +
            (s.Supersample > 0 ? ", " + std::to_string(s.Supersample) + " x " +
                                     std::to_string(s.Supersample) + " samples a pixel"
                               : "") +
            ".\n";
  if (isVideo) {
    script += "# It writes the video " + CommentText(s.Pattern) + " (" +
              EntryOf(format.Video).Description + ", " + std::to_string(s.FrameRate) +
              " frames a second, quality " + std::to_string(s.Quality) +
              ") into this folder,\n# unless told otherwise (a pattern ending in .mp4 or .webm "
              "is a video):\n";
  } else {
    script += "# It writes the frames into this folder, as " + CommentText(s.Pattern) +
              ", unless told otherwise:\n";
  }
  script += "#   sh render.sh              renders them here with vexalon-render\n";
  script += "#                             ($VEXALON_RENDER, else the one on PATH)\n";
  script += "#   sh render.sh -o PATTERN   renders them as PATTERN instead (a relative one\n";
  script += "#                             taken from the folder render.sh is started in)\n";
  if (!s.WindowPattern.empty()) {
    script += "#   sh render.sh --where-the-window-writes\n";
    script += "#                             renders them where the window's Render writes:\n";
    script += "#                             " + CommentText(s.WindowPattern) + "\n";
  }
  script += "#   sh render.sh [-o PATTERN] sbatch\n";
  script += "#                             submits them to Slurm as a job array of $TASKS\n";
  script += "#                             tasks (8) of $CPUS CPUs (16) through\n";
  script += "#                             render-animation.sbatch in the folder $FARM\n";
  script += "#                             (cli/farm of Vexalon's sources); a video's frames\n";
  script += "#                             go into NAME-frames beside the video NAME.mp4,\n";
  script += "#                             and a job after the array makes the video\n";
  script += "# It says where the frames go before it starts. A relative VEXALON_RENDER or FARM\n";
  script += "# is taken from the folder render.sh was started in. It makes the frames' folder;\n";
  script += "# one of -o whose name holds a % sign must be there.\n";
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
  script += "pattern=" + ShellWord(s.Pattern) + "\n";
  script += "sbatch=\n";
  script += "while [ $# -gt 0 ]; do\n";
  script += "  case $1 in\n";
  script += "    -o)\n";
  script += "      [ $# -ge 2 ] || { echo \"render.sh: -o needs a frame pattern\" >&2; exit 2; }\n";
  script += "      case $2 in /*) pattern=$2 ;; *) pattern=$start/$2 ;; esac\n";
  script += "      shift 2 ;;\n";
  if (!s.WindowPattern.empty()) {
    script +=
        "    --where-the-window-writes) pattern=" + ShellWord(s.WindowPattern) + "; shift ;;\n";
  } else {
    script += "    --where-the-window-writes)\n";
    script +=
        "      echo \"render.sh: the window had no frame pattern when these keys were saved;\" "
        "\\\n";
    script += "        \"give one with -o\" >&2\n";
    script += "      exit 2 ;;\n";
  }
  script += "    sbatch) sbatch=1; shift ;;\n";
  script +=
      "    *) echo \"render.sh: unknown argument '$1' (see the head of render.sh)\" >&2; "
      "exit 2 ;;\n";
  script += "  esac\n";
  script += "done\n";
  script += "cd \"$here\"\n";
  script += "case $pattern in\n";
  script += MakeFoldersCase(s.Pattern, s.Frames);
  if (s.WindowPattern != s.Pattern) script += MakeFoldersCase(s.WindowPattern, s.Frames);
  script += "  */*)\n";
  script += "    folder=${pattern%/*}\n";
  script += "    case $folder in *%* | '') ;; *) mkdir -p -- \"$folder\" ;; esac ;;\n";
  script += "esac\n";
  script +=
      "case $pattern in /*) shown=$pattern ;; *) shown=$(pwd; echo .); "
      "shown=${shown%??}/$pattern ;; esac\n";
  script += "video=\n";
  script += "case $pattern in *.[Mm][Pp]4 | *.[Ww][Ee][Bb][Mm]) video=1 ;; esac\n";
  script += "if [ -n \"$sbatch\" ] && [ -n \"$video\" ]; then\n";
  script += "  frames=$(printf '%s.' \"${pattern%.*}\" | sed 's/%/%%/g')\n";
  script += "  frames=${frames%.}-frames/f_%04d.png\n";
  script += "  echo \"render.sh: submitting " + frames +
            " frames to Slurm, written as $frames, and the video $shown after them\" >&2\n";
  script +=
      "  exec \"${FARM:?set FARM to the folder of submit-animation.sh}/submit-animation.sh\" "
      "\\\n";
  script += "    -t \"${TASKS:-8}\" -c \"${CPUS:-16}\" --video \"$pattern\"" + video + " " +
            frames + " \"$frames\"" + keys + " --" + size + curve + samples + "\n";
  script += "fi\n";
  script += "if [ -n \"$sbatch\" ]; then\n";
  script +=
      "  echo \"render.sh: submitting " + frames + " frames to Slurm, written as $shown\" >&2\n";
  script += "  exec sbatch --array=0-$((${TASKS:-8} - 1)) --cpus-per-task=\"${CPUS:-16}\" \\\n";
  script +=
      "    \"${FARM:?set FARM to the folder of render-animation.sbatch}/render-animation.sbatch\" "
      "\\\n";
  script += "    " + frames + " \"$pattern\"" + keys + " --" + size + curve + samples + "\n";
  script += "fi\n";
  script += "if [ -n \"$video\" ]; then\n";
  script += "  echo \"render.sh: rendering " + frames + " frames into the video $shown\" >&2\n";
  script += "  exec \"$VEXALON_RENDER\" --animate" + keys + " --frames " + frames + curve + size +
            samples + " -o \"$pattern\"" + video + "\n";
  script += "fi\n";
  script += "echo \"render.sh: rendering " + frames + " frames as $shown\" >&2\n";
  script += "exec \"$VEXALON_RENDER\" --animate" + keys + " --frames " + frames + curve + size +
            samples + " -o \"$pattern\"\n";
  return script;
}

IoResult SaveAnimationScript(const std::string& folder, const AnimationScriptSettings& settings) {
  const IoResult kept =
      WriteFileAtomically(InFolder(folder, "animation.ini"), AnimationSettingsText(settings));
  if (!kept) return kept;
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

std::string AnimationSettingsText(const AnimationScriptSettings& s) {
  std::string text;
  const auto set = [&text](const char* key, const std::string& value) {
    text = WriteProfileString(text, kSettingsSection, key, value);
  };
  set("Frames", std::to_string(s.Frames));
  set("SmoothCurve", s.Curve == FrameCurve::CatmullRom ? "1" : "0");
  set("Width", std::to_string(s.Width));
  set("Height", std::to_string(s.Height));
  set("Supersample", std::to_string(s.Supersample));
  set("Output", s.Output);
  set("Pattern", s.Pattern);
  set("FrameRate", std::to_string(s.FrameRate));
  set("Quality", std::to_string(s.Quality));
  return text;
}

bool ReadAnimationSettings(const std::string& text, AnimationScriptSettings& s) {
  if (!HasProfileSection(text, kSettingsSection)) return false;
  const auto number = [&text](const char* key, long long least, long long most, auto& value) {
    const std::string read = GetProfileString(text, kSettingsSection, key, "");
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(read.c_str(), &end, 10);
    if (read.empty() || *end != '\0' || errno != 0 || n < least || n > most) return;
    value = static_cast<std::remove_reference_t<decltype(value)>>(n);
  };
  number("Frames", 1, 999999999, s.Frames);
  int smooth = s.Curve == FrameCurve::CatmullRom ? 1 : 0;
  number("SmoothCurve", 0, 1, smooth);
  s.Curve = smooth ? FrameCurve::CatmullRom : FrameCurve::Linear;
  number("Width", 1, 65535, s.Width);
  number("Height", 1, 65535, s.Height);
  int samples = s.Supersample;
  number("Supersample", 0, 8, samples);
  if (samples != 1) s.Supersample = samples;
  // The profile reader cuts a value to 254 characters: a name that long may not be whole.
  const auto text254 = [&text](const char* key, std::string& value) {
    const std::string read = GetProfileString(text, kSettingsSection, key, "\n");
    if (read != "\n" && read.size() < 254) value = read;
  };
  text254("Output", s.Output);
  text254("Pattern", s.Pattern);
  number("FrameRate", 1, 240, s.FrameRate);
  number("Quality", 0, 100, s.Quality);
  return true;
}

bool LoadAnimationSettings(const std::string& folder, AnimationScriptSettings& settings) {
  std::string text;
  if (!ReadWholeFile(InFolder(folder, "animation.ini"), text, 1u << 16)) return false;
  return ReadAnimationSettings(text, settings);
}

}  // namespace vexalon
