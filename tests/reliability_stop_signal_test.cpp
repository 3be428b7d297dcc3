// SPDX-License-Identifier: GPL-3.0-or-later
// A stop signal never leaves a temporary file behind: a run that stops at once removes the file
// being written, a run that stops at its next poll does so at a second signal, and a signal the
// process inherited as ignored (nohup, a script's background job) stays ignored. Each case runs in
// a child process that starts from the dispositions it states: the test runner may itself have
// inherited SIGINT ignored (as a background job of a script) or SIGHUP (under nohup).

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/stop_signal.h"
#include "common/file_io.h"

namespace vexalon {
namespace {

namespace fs = std::filesystem;

class StopSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "vexalon_stop_XXXXXX";
    ASSERT_NE(::mkdtemp(&dir_[0]), nullptr);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `child` in a child process, with every stop signal at its default action, and returns
  // its wait status.
  template <typename Child>
  int InChild(Child child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
      child();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  // The names in the folder.
  std::string Listing() const {
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names += entry.path().filename().string() + " ";
    return names;
  }

  std::string dir_;
};

// Half a file written, then the signals: the file being written is gone, an older one stays.
void WriteHalfAndSignal(const std::string& path, StopMode mode, int signal, int times) {
  CatchStopSignals(mode);
  AtomicFileWriter file;
  if (!file.Open(path) || !file.Write("half", 4)) ::_exit(3);
  for (int n = 0; n < times; ++n) ::kill(::getpid(), signal);
  ::_exit(StopSignal() == signal ? 4 : 5);  // the run went on: at the next poll it would stop
}

TEST_F(StopSignalTest, TheFileBeingWrittenIsRemovedWhenTheRunEnds) {
  const struct {
    const char* what;
    StopMode mode;
    int times;
  } cases[] = {
      {"at once, one signal", StopMode::AtOnce, 1},
      {"at the next poll, a second signal", StopMode::AtNextPoll, 2},
  };
  for (const auto& c : cases) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(signal));
      const std::string path = dir_ + "/picture.png";
      const int status = InChild([&] { WriteHalfAndSignal(path, c.mode, signal, c.times); });
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(Listing(), "");
    }
  }
}

TEST_F(StopSignalTest, OneSignalAtTheNextPollLetsTheRunFinishItsFile) {
  const std::string path = dir_ + "/frame.png";
  const int status = InChild([&] {
    CatchStopSignals(StopMode::AtNextPoll);
    AtomicFileWriter file;
    if (!file.Open(path) || !file.Write("half", 4)) ::_exit(3);
    ::kill(::getpid(), SIGTERM);
    if (StopSignal() != SIGTERM || !StopRequested() || !file.Write("more", 4) || !file.Commit())
      ::_exit(4);
    EndByStopSignal();
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Listing(), "frame.png ");
}

TEST_F(StopSignalTest, AnInheritedIgnoredSignalStaysIgnored) {
  const struct {
    const char* how;
    int signal;
  } cases[] = {
      {"nohup", SIGHUP},
      {"a background job of a script", SIGINT},
      {"a parent that ignores termination", SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const int status = InChild([&] {
      ::signal(c.signal, SIG_IGN);  // as the parent leaves it
      CatchStopSignals(StopMode::AtNextPoll);
      ::kill(::getpid(), c.signal);
      ::_exit(StopSignal() == 0 ? 0 : 4);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace vexalon
