// SPDX-License-Identifier: GPL-3.0-or-later
// Files of any content or size and parameters of any value: a reader stops at its bound, a
// calculation gives an index for every pixel, and a size that cannot be had is refused.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/parameter_record.h"
#include "engine/pixel_batch.h"
#include "engine/pixel_evaluator.h"
#include "image/color_settings.h"
#include "image/image_surface.h"
#include "image/indexed_image.h"
#include "image/palette_file.h"
#include "params/parameter_file.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEXALON_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXALON_UNDER_ASAN 1
#endif
#endif

namespace vexalon {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vexalon-input-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

ParameterRecord Defaults() {
  ParameterRecord record;
  SetDefaultParameters(record);
  return record;
}

ColorTable Varied() {
  ColorTable table;
  for (int n = 0; n < 256; ++n) table[n] = {uint8_t(n), uint8_t(n / 2), uint8_t(255 - n)};
  return table;
}

// Feeds one endless line into a named pipe, as fast as it is read, until stopped. It holds the
// pipe open for reading as well, so that a reader finds a writer there whenever it opens the
// pipe, and so that nothing it writes goes beyond what was read and what the pipe holds.
class EndlessWriter {
 public:
  explicit EndlessWriter(const std::string& pipe)
      : fd_(::open(pipe.c_str(), O_RDWR | O_NONBLOCK)), thread_([this] { Feed(); }) {}
  ~EndlessWriter() { Stop(); }

  // The bytes that went into the pipe.
  uint64_t Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return written_;
  }

 private:
  void Feed() {
    const std::string chunk(64 * 1024, '7');
    // 4 GiB would be a reader without a bound; stop there rather than never.
    while (fd_ >= 0 && written_ < (uint64_t(4) << 30)) {
      const ssize_t n = ::write(fd_, chunk.data(), chunk.size());
      if (n > 0) {
        written_ += uint64_t(n);
      } else if (errno == EAGAIN && !stopping_) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      } else {
        break;
      }
    }
  }

  int fd_;
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> written_{0};
  std::thread thread_;
};

TEST(ReliabilityReaderTest, EndlessLineThroughAPipeIsReadOnlyToABound) {
  TempFolder folder;
  // A pipe holds at most 1 MiB on Linux; the rest of what went in was read.
  const uint64_t slack = 2u << 20;

  const std::string palette = folder.File("endless.MAP");
  ASSERT_EQ(::mkfifo(palette.c_str(), 0600), 0);
  {
    EndlessWriter writer(palette);
    ColorTable table = Varied();
    ASSERT_TRUE(LoadPaletteFile(palette, table));
    EXPECT_LE(writer.Stop(), (16u << 20) + slack);
    for (int n = 1; n < 256; ++n) EXPECT_EQ(table[n], Varied()[n]) << n;  // one line, one entry
  }

  const std::string parameters = folder.File("endless.VXN");
  ASSERT_EQ(::mkfifo(parameters.c_str(), 0600), 0);
  {
    EndlessWriter writer(parameters);
    SceneRecord record{Defaults()};
    record.Fractal.Step = 9;
    const IoResult result = LoadParameterFile(parameters, record);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.ErrorNumber, EFBIG);
    EXPECT_LE(writer.Stop(), (1u << 20) + slack);
    EXPECT_EQ(record.Fractal.Step, 9);
  }
}

TEST(ReliabilityReaderTest, PipeWithoutWriterReadsAsAnEmptyFile) {
  TempFolder folder;
  const std::string pipe = folder.File("silent.PAL");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::function<bool()> loads[] = {
      [&] {
        ColorTable table = Varied();
        return LoadPaletteFile(pipe, table) && table == Varied();
      },
      [&] {
        SceneRecord record{Defaults()};
        record.Fractal.MinX = 5.0f;
        // Nothing read, so no section: refused, the record as it was.
        return !LoadParameterFile(pipe, record) && record.Fractal.MinX == 5.0f;
      },
  };
  for (const auto& load : loads) {
    std::future<bool> done = std::async(std::launch::async, load);
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the load waits for a writer";
      ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));  // lets it go on
    }
    EXPECT_TRUE(done.get());
  }
}

TEST(ReliabilityReaderTest, GiantParameterFileIsRefusedAndKept) {
  TempFolder folder;
  const std::string path = folder.File("giant.VXN");
  std::ofstream(path) << "[Vexalon_v1.1]\r\nStep=5\r\n";
  ASSERT_EQ(::truncate(path.c_str(), 1L << 30), 0);  // sparse: NUL bytes up to 1 GiB

  SceneRecord record{Defaults()};
  record.Fractal.Step = 9;
  const IoResult loaded = LoadParameterFile(path, record);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(loaded.ErrorNumber, EFBIG);
  EXPECT_NE(loaded.Message.find(path), std::string::npos) << loaded.Message;
  EXPECT_EQ(record.Fractal.Step, 9);

  EXPECT_FALSE(SaveParameterFile(path, Defaults()));
  EXPECT_EQ(fs::file_size(path), 1u << 30);
}

TEST(ReliabilityReaderTest, BinaryDataReadsWithoutFault) {
  std::mt19937 random(20240611);
  std::string bytes(256 << 10, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % 7 == 0 ? '\n' : random() & 0xFF);
  bytes.insert(0, "[Vexalon_v1.1]\r\nStep=\0\r\n", 24);

  ParameterRecord record = Defaults();
  ReadParameters(bytes, record);
  EXPECT_GE(record.Step, 1);
  EXPECT_GE(record.FineStep, 1);
  EXPECT_GE(record.HorizontalResolution, 1);
  EXPECT_GE(record.VerticalResolution, 1);
  for (const bool jasc : {false, true}) {
    ColorTable table = Varied();
    ReadPalette(bytes, jasc, table);
  }
}

// Parameter files with values far from any picture: each pixel still gets an index from 0 to
// 255, the same on every evaluator path.
TEST(ReliabilityValueTest, ExtremeParametersGiveAnIndexForEveryPixel) {
  const char* const cases[] = {
      "MinX=1e38\nMaxX=3e38\nMinY=-3e38\nMaxY=3e38\nMinZ=-3e38\nMaxZ=3e38",
      "MinX=-1e39\nMaxX=1e39",  // infinite box
      "MinZ=1e39\nMaxZ=-1e39",
      "MaxX=-1e39\nMaxY=1e39\nMaxZ=1e39",
      "LightX=1e39\nLightY=-1e39\nLightZ=3e38",
      "RotateX=1e38\nRotateY=-1e39\nRotateZ=3.4e38",
      "i=1e39\nj=-1e39\nk=3e38\nl=1e-45\n4th-Dimension=1e39",
      "4th-Dimension=3e38\nMaxIterations=0",
      "MinX=0\nMaxX=0\nMinY=0\nMaxY=0\nMinZ=0\nMaxZ=0",            // a box of no size
      "MinX=1\nMaxX=-1\nMinY=1\nMaxY=-1\nMinZ=1.7\nMaxZ=-1.7",     // turned inside out
      "MinX=1e-45\nMaxX=2e-45\nMinY=1e-45\nMaxY=2e-45\nLightX=0",  // denormal pixels
      "LightX=-1.33\nLightY=-1\nLightZ=-1.7\nMaxIterations=65535\nStep=1\nFineStep=1",
      "Step=1\nFineStep=65535\nMaxIterations=1",
      "Step=0\nFineStep=0\nHorizontalResolution=0\nVerticalResolution=0",
      "MinX=nan\nMaxX=inf\nMinY=-inf\nMaxY=1.#INF\nLightZ=0x1p3",  // not numbers: kept
  };
  constexpr int kWidth = 9, kHeight = 7;
  for (const char* values : cases) {
    ParameterRecord p = Defaults();
    ReadParameters(std::string("[Vexalon_v1.1]\n") + values + "\n", p);
    const EvaluationContext context = MakeEvaluationContext(p, p, kWidth, kHeight);
    std::vector<PixelCoordinate> pixels;
    std::vector<int> scalar;
    for (int x = 0; x < kWidth; ++x) {
      for (int y = 0; y < kHeight; ++y) {
        pixels.push_back({x, y});
        scalar.push_back(EvaluatePixel(context, x, y));
        EXPECT_GE(scalar.back(), 0) << values;
        EXPECT_LE(scalar.back(), 255) << values;
      }
    }
    std::vector<uint8_t> vector(pixels.size());
    EvaluatePixels(EvaluatorPath::Vector, context, pixels.data(), int(pixels.size()),
                   vector.data());
    for (std::size_t n = 0; n < pixels.size(); ++n) {
      EXPECT_EQ(vector[n], scalar[n]) << values << " at " << pixels[n].x << "," << pixels[n].y;
    }
  }
}

// A host without a window, whose events can stop the run at its first poll.
class StoppingHost : public CalculationHost {
 public:
  explicit StoppingHost(IndexedImage& image) : image_(image), surface_(image) {}
  int ImageWidth() const override { return image_.Width(); }
  int ImageHeight() const override { return image_.Height(); }
  RenderSurface& Surface() override { return surface_; }
  void ClearImage() override { image_.Clear(); }
  void InvalidateDisplay() override {}
  bool QuitPending() override { return false; }
  void DispatchPendingEvents() override {
    if (Control && Control->Calculating) Control->CmCalculate();  // "Stop calculation!"
  }
  CalculationControl* Control = nullptr;

 private:
  IndexedImage& image_;
  ImageSurface surface_;
};

#if !defined(VEXALON_UNDER_ASAN)
// Bytes of address space in use now, from /proc/self/statm.
uint64_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * uint64_t(::sysconf(_SC_PAGESIZE));
}

// What the child of ImageThatCannotBeAllocatedIsRefused checks; its exit status is the number
// of the first check that failed.
int CheckAllocationFailures() {
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = AddressSpaceInUse() + (384u << 20);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return 10;

  ColorSettingsRecord settings;
  SetDefaultColors(settings);
  try {
    RecreateImage(65535, 65535, settings);
    return 1;
  } catch (const std::bad_alloc&) {
  }
  try {
    RecreateImage(0, 480, settings);
    return 2;
  } catch (const std::invalid_argument&) {
  }

  // The picture fits, the edge trace's flags (two bytes a pixel) do not: the run ends with the
  // failure, and the control is ready for the next run.
  std::unique_ptr<IndexedImage> image = RecreateImage(12000, 12000, settings);
  StoppingHost host(*image);
  CalculationControl control(host);
  host.Control = &control;
  control.EdgeTrace = 1;
  try {
    control.CmCalculate();
    return 3;
  } catch (const std::bad_alloc&) {
  }
  if (control.Calculating) return 4;
  control.EdgeTrace = 0;
  control.CmCalculate();  // stopped at its first poll
  if (control.Calculating) return 5;
  return 0;
}

#endif

TEST(ReliabilityValueTest, ImageThatCannotBeAllocatedIsRefused) {
#if defined(VEXALON_UNDER_ASAN)
  GTEST_SKIP() << "AddressSanitizer needs the whole address space and ends the program on a "
                  "failed allocation instead of throwing std::bad_alloc";
#else
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(CheckAllocationFailures());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " failed";
#endif
}

}  // namespace
}  // namespace vexalon
