// SPDX-License-Identifier: GPL-3.0-or-later
// Saving never leaves a truncated or mixed file behind: not on a full disk, not in a read-only
// folder, not when the program is killed in the middle of a save.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file_io.h"
#include "engine/parameter_record.h"
#include "image/palette_file.h"
#include "params/parameter_file.h"

namespace vexalon {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::vector<std::string> NamesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ReliabilitySaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vexalon-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::add);
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (directory_ / name).string(); }

  // A small file system of its own on the test folder; false (the caller skips) when this
  // process may not mount one.
  bool MountSmallDisk(const char* size) {
    if (::geteuid() != 0) return false;
    const std::string options = std::string("size=") + size + ",mode=0755";
    if (::mount("tmpfs", directory_.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounted_ = true;
    return true;
  }

  bool RemountReadOnly() {
    return ::mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  // Takes every free block of the mounted disk.
  void FillDisk() {
    const int fd = ::open(PathOf("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }

  fs::path directory_;
  bool mounted_ = false;
};

constexpr char kNoMount[] = "needs to mount a tmpfs (root with CAP_SYS_ADMIN); not possible here";

// Each kind of save, with contents that the disk does not have room for.
struct Saver {
  const char* Name;
  const char* File;
  std::function<IoResult(const std::string& path)> Save;
};

std::vector<Saver> Savers() {
  ParameterRecord record;
  SetDefaultParameters(record);
  ColorTable table{};
  return {
      {"bytes", "picture.png",
       [](const std::string& path) {
         return WriteFileAtomically(path, std::string(1 << 20, 'n'));
       }},
      {"parameters", "values.VXN",
       [record](const std::string& path) { return SaveParameterFile(path, record); }},
      {"palette", "colours.MAP",
       [table](const std::string& path) { return SavePaletteFile(path, table); }},
  };
}

TEST_F(ReliabilitySaveTest, FullDiskReportsTheErrorAndKeepsTheOldFile) {
  if (!MountSmallDisk("256k")) GTEST_SKIP() << kNoMount;
  for (const Saver& saver : Savers()) {
    const std::string path = PathOf(saver.File);
    const std::string old = "[Vexalon_v1.1]\r\nStep=5\r\n";
    WriteText(path, old);
    FillDisk();
    const IoResult result = saver.Save(path);
    EXPECT_FALSE(result) << saver.Name;
    EXPECT_EQ(result.ErrorNumber, ENOSPC) << saver.Name;
    EXPECT_NE(result.Message.find(std::strerror(ENOSPC)), std::string::npos) << result.Message;
    EXPECT_NE(result.Message.find(path), std::string::npos) << result.Message;
    EXPECT_EQ(ReadText(path), old) << saver.Name;
    // The copy that did not fit is gone again.
    std::vector<std::string> expected = {saver.File, "filler"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(directory_), expected) << saver.Name;
    fs::remove(PathOf("filler"));
    fs::remove(path);
  }
}

TEST_F(ReliabilitySaveTest, DeviceIsWrittenInPlaceAndItsErrorsReported) {
  // Private device nodes where this process may make them: a fault here must not be able to
  // replace the system's own /dev/full.
  std::string null = PathOf("null"), full = PathOf("full");
  const bool made = ::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 &&
                    ::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0;
  const int probe = made ? ::open(full.c_str(), O_WRONLY) : -1;  // fails on a nodev mount
  if (probe >= 0) {
    ::close(probe);
  } else {
    if (::geteuid() == 0) GTEST_SKIP() << "cannot make usable device nodes here";
    null = "/dev/null";  // without the right to make nodes there is no right to replace these
    full = "/dev/full";
  }
  EXPECT_TRUE(WriteFileAtomically(null, "picture"));
  const IoResult result = WriteFileAtomically(full, "picture");
  EXPECT_FALSE(result);
  EXPECT_EQ(result.ErrorNumber, ENOSPC);
  struct stat info;
  ASSERT_EQ(::stat(full.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  ASSERT_EQ(::stat(null.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(ReliabilitySaveTest, PipeIsWrittenInPlaceAndAPipeWithoutReaderIsAnError) {
  const std::string pipe = PathOf("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Nobody reads: an error at once rather than a program that waits for ever.
  const IoResult unread = WriteFileAtomically(pipe, "picture");
  EXPECT_FALSE(unread);
  EXPECT_EQ(unread.ErrorNumber, ENXIO);

  std::string received;
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(WriteFileAtomically(pipe, "picture"));
  char buffer[64];
  const ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "picture");
  struct stat info;
  ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// vexalon-render --save-params /dev/stdout | ...: the program itself holds the pipe's other
// end, so reading the "file" first would wait for ever.
TEST_F(ReliabilitySaveTest, ParameterSaveIntoAPipeWritesWithoutReadingIt) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string path = "/proc/self/fd/" + std::to_string(ends[1]);
  ParameterRecord record;
  SetDefaultParameters(record);
  std::future<IoResult> saving =
      std::async(std::launch::async, [&] { return SaveParameterFile(path, record); });
  if (saving.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the save waits for its own pipe";
    ::close(ends[1]);  // ends that wait
    ends[1] = -1;
  }
  EXPECT_TRUE(saving.get());
  if (ends[1] >= 0) ::close(ends[1]);
  std::string received;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(ends[0]);
  EXPECT_EQ(received, WriteParameters("", record));
}

TEST_F(ReliabilitySaveTest, ReadOnlyFolderReportsTheErrorAndKeepsTheOldFile) {
  const bool mounted = MountSmallDisk("256k");
  if (!mounted && ::geteuid() == 0) GTEST_SKIP() << kNoMount;
  for (const Saver& saver : Savers()) WriteText(PathOf(saver.File), "old");
  int expected = EACCES;
  if (mounted) {
    if (!RemountReadOnly()) GTEST_SKIP() << "cannot remount the tmpfs read-only";
    expected = EROFS;
  } else {
    ASSERT_EQ(::chmod(directory_.c_str(), 0555), 0);
  }
  for (const Saver& saver : Savers()) {
    const std::string path = PathOf(saver.File);
    const IoResult result = saver.Save(path);
    EXPECT_FALSE(result) << saver.Name;
    EXPECT_EQ(result.ErrorNumber, expected) << saver.Name;
    EXPECT_NE(result.Message.find(std::strerror(expected)), std::string::npos) << result.Message;
    EXPECT_EQ(ReadText(path), "old") << saver.Name;
  }
}

// The name a killed save may leave: the target's name (its first 235 bytes, so that the whole
// is a legal name) between a dot and ".vexalon-tmp-" with six letters or digits, a name no
// ordinary file has, which the farm scripts remove when they render that file again.
bool IsTemporaryOf(const std::string& name, const std::string& target) {
  const std::string prefix = "." + target.substr(0, 235) + ".vexalon-tmp-";
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

TEST_F(ReliabilitySaveTest, KilledSaveLeavesTheOldOrTheNewContents) {
  // A short name, and the longest a file system takes, whose temporary name is shortened.
  for (const std::string& name : {std::string("large.VXN"), std::string(251, 'x') + ".VXN"}) {
    const std::string path = PathOf(name);
    const std::string old = "old contents\r\n";
    // Two large contents of different lengths and bytes: any mix or cut of them shows.
    const std::string first(3 << 20, 'a');
    std::string second(2 << 20, 'b');
    second.back() = '\n';
    WriteText(path, old);

    std::mt19937 random(std::random_device{}());
    const unsigned seed = random();
    random.seed(seed);
    std::uniform_int_distribution<int> delay(0, 40000);
    int leftovers = 0;
    for (int round = 0; round < 25; ++round) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Saves for ever, in turn, until it is killed.
        for (unsigned n = 0;; ++n) WriteFileAtomically(path, n % 2 ? second : first);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
      ASSERT_EQ(::kill(child, SIGKILL), 0);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status));

      const std::string now = ReadText(path);
      EXPECT_TRUE(now == old || now == first || now == second)
          << "round " << round << " (seed " << seed << "): " << now.size() << " bytes";
      // A killed save can leave its unfinished copy beside the target, never at it, and only
      // under a temporary file's name.
      for (const std::string& left : NamesIn(directory_)) {
        if (left == name) continue;
        EXPECT_TRUE(IsTemporaryOf(left, name)) << left;
        ++leftovers;
        fs::remove(directory_ / left);
      }
    }
    EXPECT_GT(leftovers, 0) << "no round killed a save in the middle (seed " << seed << ")";
    fs::remove(path);
  }
}

TEST_F(ReliabilitySaveTest, SymbolicLinksAreFollowedAndKept) {
  fs::create_directory(directory_ / "store");
  const std::string real = PathOf("store/real.VXN");
  WriteText(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  fs::create_symlink("store/real.VXN", directory_ / "near.VXN");  // relative to its folder
  fs::create_symlink(directory_ / "near.VXN", directory_ / "far.VXN");
  fs::create_symlink("real.VXN", directory_ / "store" / "inner.VXN");

  for (const char* link : {"far.VXN", "near.VXN", "store/inner.VXN"}) {
    const std::string contents = std::string("new through ") + link;
    ASSERT_TRUE(WriteFileAtomically(PathOf(link), contents)) << link;
    EXPECT_EQ(ReadText(real), contents);
    EXPECT_EQ(ModeOf(real), 0640u);
  }
  for (const char* link : {"far.VXN", "near.VXN", "store/inner.VXN"}) {
    EXPECT_TRUE(fs::is_symlink(directory_ / link)) << link;
  }
  EXPECT_EQ(NamesIn(directory_ / "store"), (std::vector<std::string>{"inner.VXN", "real.VXN"}));
}

TEST_F(ReliabilitySaveTest, DanglingLinkGetsItsTargetAndALoopIsAnError) {
  fs::create_symlink("made.MAP", directory_ / "link.MAP");
  ASSERT_TRUE(WriteFileAtomically(PathOf("link.MAP"), "new"));
  EXPECT_TRUE(fs::is_symlink(directory_ / "link.MAP"));
  EXPECT_EQ(ReadText(PathOf("made.MAP")), "new");

  fs::create_symlink("loop2", directory_ / "loop1");
  fs::create_symlink("loop1", directory_ / "loop2");
  const IoResult result = WriteFileAtomically(PathOf("loop1"), "new");
  EXPECT_FALSE(result);
  EXPECT_EQ(result.ErrorNumber, ELOOP);
  EXPECT_TRUE(fs::is_symlink(directory_ / "loop1"));
}

TEST_F(ReliabilitySaveTest, ExistingFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  for (const mode_t mode : {0600u, 0640u, 0444u, 0755u, 02775u}) {
    const std::string path = PathOf("kept.MAP");
    WriteText(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    EXPECT_EQ(ReadText(path), "new");
  }
  for (const mode_t mask : {022u, 077u, 002u}) {
    const std::string path = PathOf("new-" + std::to_string(mask) + ".MAP");
    const mode_t before = ::umask(mask);
    const IoResult result = WriteFileAtomically(path, "new");
    ::umask(before);
    ASSERT_TRUE(result);
    EXPECT_EQ(ModeOf(path), 0666u & ~mask) << std::oct << mask;
  }
}

TEST_F(ReliabilitySaveTest, ExistingFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
  const std::string path = PathOf("owned.VXN");
  WriteText(path, "old");
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(path.c_str(), 06754), 0);  // a change of owner alone would clear 06000
  ASSERT_TRUE(WriteFileAtomically(path, "new"));
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  EXPECT_EQ(info.st_mode & 07777, 06754u);
}

TEST_F(ReliabilitySaveTest, LongestNameStillSaves) {
  const std::string name = std::string(251, 'x') + ".VXN";  // 255 bytes, the most a name takes
  ASSERT_TRUE(WriteFileAtomically(PathOf(name), "first"));
  ASSERT_TRUE(WriteFileAtomically(PathOf(name), "second"));
  EXPECT_EQ(ReadText(PathOf(name)), "second");
  EXPECT_EQ(NamesIn(directory_), std::vector<std::string>{name});
}

TEST_F(ReliabilitySaveTest, FolderIsNotReplaced) {
  fs::create_directory(directory_ / "folder.VXN");
  const IoResult result = WriteFileAtomically(PathOf("folder.VXN"), "new");
  EXPECT_FALSE(result);
  EXPECT_EQ(result.ErrorNumber, EISDIR);
  EXPECT_TRUE(fs::is_directory(directory_ / "folder.VXN"));
}

}  // namespace
}  // namespace vexalon
