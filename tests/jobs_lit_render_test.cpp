// SPDX-License-Identifier: GPL-3.0-or-later
// The lit picture through the one render path: band by band into its sink, the very passes of
// the lit renderer's whole picture; stopped when asked; its files in the formats that hold it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/evaluation_pool.h"
#include "jobs/lit_renderer.h"
#include "jobs/output_formats.h"
#include "jobs/picture_file_sink.h"
#include "jobs/picture_render.h"
#include "lit/lit_render.h"
#include "tests/animation_test_keys.h"

namespace vexalon {
namespace {

namespace fs = std::filesystem;

// The bands a render hands over, joined into one picture of the rendered rectangle.
class JoiningSink : public PictureSink {
 public:
  IoResult Begin(const RenderSettings& settings, int) override {
    const PictureRegion r = settings.Rendered();
    Picture = LitPicture({r.Left, r.Top, r.Width, r.Height});
    next_ = r.Top;
    return IoResult::Success();
  }
  void TakeLit(const LitPicture& band) override {
    ++Bands;
    EXPECT_EQ(band.Region.Top, next_);
    EXPECT_EQ(band.Region.Left, Picture.Region.Left);
    EXPECT_EQ(band.Region.Width, Picture.Region.Width);
    next_ += band.Region.Height;
    const std::size_t at = Picture.Offset(0, band.Region.Top - Picture.Region.Top);
    for (int pass = 0; pass < LitPicture::kPasses; ++pass)
      std::copy(band.Planes[pass].begin(), band.Planes[pass].end(),
                Picture.Planes[pass].begin() + std::ptrdiff_t(at));
  }
  LitPicture Picture;
  int Bands = 0;

 private:
  int next_ = 0;
};

RenderSettings LitSettings(int width, int height, int samples) {
  RenderSettings settings = QuickFrameSettings(width, height);
  settings.Scene.Fractal.RotateX = 20;
  settings.Scene.Fractal.RotateY = 35;
  settings.Scene.Lighting.Renderer = RendererKind::Lit;
  settings.Scene.Lighting.Shadows = ShadowKind::Soft;
  settings.Samples = samples;
  return settings;
}

bool SameBits(const LitPicture& a, const LitPicture& b) {
  for (int pass = 0; pass < LitPicture::kPasses; ++pass) {
    if (a.Planes[pass].size() != b.Planes[pass].size() ||
        std::memcmp(a.Planes[pass].data(), b.Planes[pass].data(),
                    a.Planes[pass].size() * sizeof(float)) != 0)
      return false;
  }
  return true;
}

// Any band height, region, pool and N: the passes of the lit renderer's one run of the region.
TEST(JobsLitRender, BandsGiveTheLitRenderersPicture) {
  const struct {
    int samples;
    bool region;
    int bandRows;  // 0: the renderer's own
    int threads;
  } cases[] = {
      {0, false, 0, 4}, {1, false, 1, 1}, {2, true, 5, 3}, {3, true, 1, 4}, {2, false, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("N " + std::to_string(c.samples) + ", band rows " + std::to_string(c.bandRows) +
                 ", " + std::to_string(c.threads) + " threads" + (c.region ? ", a region" : ""));
    RenderSettings settings = LitSettings(41, 29, c.samples);
    settings.Threads = c.threads;
    settings.LitBandRows = c.bandRows;
    if (c.region) {
      settings.HasRegion = true;
      settings.Region = {7, 5, 23, 17};
    }
    const PictureRegion r = settings.Rendered();
    const LitScene scene =
        MakeLitScene(settings.Scene.Fractal, settings.Scene.Fractal, settings.Scene.Lighting,
                     settings.Table, 41, 29, settings.LitSamples());
    LitPicture whole;
    ASSERT_TRUE(RenderLit(scene, {r.Left, r.Top, r.Width, r.Height}, {}, whole));

    EvaluationPool pool(c.threads);
    LitRenderer renderer;
    ASSERT_TRUE(renderer.Prepare(settings));
    JoiningSink sink;
    ASSERT_TRUE(sink.Begin(settings, 1));
    uint64_t last = 0, total = 0;
    RenderWatch watch;
    watch.OnProgress = [&](uint64_t done, uint64_t all) {
      EXPECT_GE(done, last);
      last = done;
      total = all;
    };
    ASSERT_TRUE(renderer.Render(settings, pool, watch, sink));
    EXPECT_TRUE(SameBits(sink.Picture, whole));
    EXPECT_EQ(sink.Bands, c.bandRows ? (r.Height + c.bandRows - 1) / c.bandRows : 1);
    const int n = settings.LitSamples();
    EXPECT_EQ(total, uint64_t(r.Width) * uint64_t(r.Height) * uint64_t(n * n));
    EXPECT_EQ(last, total);
  }
}

// A stop flag, or a poll that asks to quit, ends the render early: it reports that it stopped,
// and its file is not written.
TEST(JobsLitRender, StopsWhenAskedAndWritesNothing) {
  std::string dir = ::testing::TempDir() + "vexalon_lit_XXXXXX";
  ASSERT_NE(::mkdtemp(&dir[0]), nullptr);
  for (const bool poll : {false, true}) {
    SCOPED_TRACE(poll ? "a poll" : "a stop flag");
    RenderSettings settings = LitSettings(120, 90, 2);
    settings.Threads = 3;
    PictureRender render;
    std::atomic<bool> stop{false};
    bool quit = false;
    if (poll) {
      render.QuitRequested = [&] { return quit; };
    } else {
      render.Stop = &stop;
    }
    render.OnProgress = [&](uint64_t done, uint64_t) {
      if (done > 0) quit = stop = true;
    };
    OutputFormat format;
    std::string error;
    const std::string path = dir + "/stopped.exr";
    ASSERT_TRUE(OutputFormatOf(path, format, error)) << error;
    {
      PictureFileSink file(path, format);
      EXPECT_TRUE(render.Render(settings, file).Stopped);
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "a stopped render left a file";
  }
  fs::remove_all(dir);
}

// Which format holds which picture: the OpenEXR file a lit picture's passes only, a BMP no
// transparent background and no 16 bits, tiles only PNG and OpenEXR files.
TEST(JobsLitRender, FormatsTakeThePicturesTheyHold) {
  const struct {
    const char* name;
    bool lit, transparent, tile;
    int samples, depth;
    bool taken;
    const char* message;  // a word of the refusal
  } cases[] = {
      {"x.exr", true, false, false, 0, 8, true, ""},
      {"x.exr", true, true, true, 3, 8, true, ""},
      {"x.png", true, true, true, 2, 16, true, ""},
      {"x.bmp", true, false, false, 2, 8, true, ""},
      {"x.bmp", true, true, false, 0, 8, false, "alpha"},
      {"x.bmp", true, false, false, 0, 16, false, "8-bit"},
      {"x.bmp", true, false, true, 0, 8, false, "OpenEXR"},
      {"x.exr", false, false, false, 0, 8, false, "--lit"},
      {"x.exr", false, false, false, 2, 8, false, "--lit"},
      {"x.exr", false, false, true, 0, 8, false, "Renderer=Lit"},
      {"x.png", false, true, true, 0, 8, true, ""},  // the classic renderers read no Background
      {"x.bmp", false, false, true, 0, 8, false, "TILE.png"},
  };
  for (const auto& c : cases) {
    RenderSettings settings = LitSettings(40, 30, c.samples);
    if (!c.lit) settings.Scene.Lighting.Renderer = RendererKind::Classic;
    if (c.transparent) settings.Scene.Lighting.Background = BackgroundKind::Transparent;
    settings.Depth = c.depth;
    settings.HasRegion = c.tile;
    settings.Region = {0, 0, 10, 10};
    OutputFormat format;
    std::string error;
    ASSERT_TRUE(OutputFormatOf(c.name, format, error)) << error;
    SCOPED_TRACE(std::string(c.name) + (c.lit ? " lit" : " classic") +
                 (c.transparent ? " transparent" : "") + (c.tile ? " tile" : ""));
    EXPECT_EQ(OutputTakes(format, settings, error), c.taken) << error;
    if (!c.taken) {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
  OutputFormat format;
  std::string error;
  EXPECT_FALSE(OutputFormatOf("x.tiff", format, error));
  for (const char* ending : {".png", ".bmp", ".exr"})
    EXPECT_NE(error.find(ending), std::string::npos) << error;
}

// The key a lit tile records changes with everything its pixels depend on.
TEST(JobsLitRender, TheSceneKeyTellsScenesApart) {
  const RenderSettings base = LitSettings(40, 30, 2);
  const uint64_t key = LitSceneKey(base);
  EXPECT_EQ(LitSceneKey(base), key);
  const std::vector<void (*)(RenderSettings&)> changes = {
      [](RenderSettings& s) { s.Scene.Fractal.RotateZ = 1; },
      [](RenderSettings& s) { s.Scene.Fractal.LightX = 0.5f; },
      [](RenderSettings& s) { s.Scene.Lighting.Fog = 0.1f; },
      [](RenderSettings& s) { s.Scene.Lighting.Shadows = ShadowKind::Hard; },
      [](RenderSettings& s) {
        s.Table[200] = {1, 2, 3};
      },
      [](RenderSettings& s) { s.Samples = 3; },
      [](RenderSettings& s) { s.Width = 41; },
  };
  for (std::size_t n = 0; n < changes.size(); ++n) {
    RenderSettings changed = base;
    changes[n](changed);
    EXPECT_NE(LitSceneKey(changed), key) << "change " << n;
  }
  // Samples 0 and 1 are one ray a pixel alike.
  RenderSettings one = base, none = base;
  one.Samples = 1;
  none.Samples = 0;
  EXPECT_EQ(LitSceneKey(one), LitSceneKey(none));
}

}  // namespace
}  // namespace vexalon
