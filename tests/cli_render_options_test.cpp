// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/render_options.h"

namespace vexalon {
namespace {

// Parses a command line written as one string of words.
bool Parse(const std::string& line, RenderOptions& options, std::string& error) {
  std::vector<std::string> words{"vexalon-render"};
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  return ParseRenderOptions(int(argv.size()), argv.data(), options, error);
}

TEST(RenderOptions, Animation) {
  RenderOptions o;
  std::string error;
  ASSERT_TRUE(
      Parse("--animate a.vxn b.vxn c.vxn --frames 10 -o f_%04d.png --frame-range 3-9 "
            "--smooth --skip-existing --save-params p_%d.vxn",
            o, error))
      << error;
  EXPECT_EQ(o.KeyPaths, (std::vector<std::string>{"a.vxn", "b.vxn", "c.vxn"}));
  EXPECT_EQ(o.Frames, 10);
  EXPECT_TRUE(o.HasFrameRange);
  EXPECT_EQ(o.FirstFrame, 3);
  EXPECT_EQ(o.LastFrame, 9);
  EXPECT_EQ(o.Curve, FrameCurve::CatmullRom);
  EXPECT_TRUE(o.SkipExisting);
  EXPECT_EQ(o.OutputPath, "f_%04d.png");
  EXPECT_EQ(o.SaveParamsPath, "p_%d.vxn");
}

TEST(RenderOptions, RegionAndJoin) {
  RenderOptions o;
  std::string error;
  // The size may come after the region that must lie within it.
  ASSERT_TRUE(Parse("--region 1900,1000,20,80 --size 1920x1080 -o t.png", o, error)) << error;
  EXPECT_TRUE(o.Picture.HasRegion);
  EXPECT_EQ(o.Picture.Region.Left, 1900);
  EXPECT_EQ(o.Picture.Region.Top, 1000);
  EXPECT_EQ(o.Picture.Region.Width, 20);
  EXPECT_EQ(o.Picture.Region.Height, 80);

  RenderOptions j;
  ASSERT_TRUE(Parse("--join -o poster.png t1.png t2.png", j, error)) << error;
  EXPECT_TRUE(j.Join);
  EXPECT_EQ(j.OutputPath, "poster.png");
  EXPECT_EQ(j.TilePaths, (std::vector<std::string>{"t1.png", "t2.png"}));
}

// A video by -o's ending, with its rate, quality and frame files; the video of frame files.
TEST(RenderOptions, Videos) {
  const struct {
    const char* line;
    VideoFormat format;
    int numerator, denominator, quality;
    const char* frameFiles;
  } cases[] = {
      {"--animate a b --frames 3 -o v.mp4", VideoFormat::Mp4, 25, 1, 75, ""},
      {"--animate a b --frames 3 -o V.WEBM --fps 29.97", VideoFormat::WebM, 2997, 100, 75, ""},
      {"--animate a b --frames 3 -o v.mp4 --fps 30000/1001 --quality 0", VideoFormat::Mp4, 30000,
       1001, 0, ""},
      {"--animate a b --frames 3 -o v.mp4 --fps 50/2 --quality 100 --frame-files f_%03d.bmp",
       VideoFormat::Mp4, 25, 1, 100, "f_%03d.bmp"},
      {"--animate a b --frames 3 -o v.mp4 --fps 0.01", VideoFormat::Mp4, 1, 100, 75, ""},
      {"--animate a b --frames 3 -o v.mp4 --fps 1000.000", VideoFormat::Mp4, 1000, 1, 75, ""},
      {"--animate a b --frames 3 -o 100%.mp4 --skip-existing --save-params p%d.vxn",
       VideoFormat::Mp4, 25, 1, 75, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(Parse(c.line, o, error)) << error;
    EXPECT_EQ(o.Mode, RenderMode::Animation);
    EXPECT_EQ(o.Format.Kind, OutputKind::Video);
    EXPECT_EQ(o.Video.Format, c.format);
    EXPECT_EQ(o.Video.Rate.Numerator, c.numerator);
    EXPECT_EQ(o.Video.Rate.Denominator, c.denominator);
    EXPECT_EQ(o.Video.Quality, c.quality);
    EXPECT_EQ(o.FrameFilesPath, c.frameFiles);
  }
  RenderOptions v;
  std::string error;
  ASSERT_TRUE(Parse("--from-frames f_%04d.png --frames 12 --fps 24 -o v.webm", v, error)) << error;
  EXPECT_EQ(v.Mode, RenderMode::VideoOfFrames);
  EXPECT_EQ(v.FromFramesPath, "f_%04d.png");
  EXPECT_EQ(v.Frames, 12);
  EXPECT_EQ(v.Video.Format, VideoFormat::WebM);
  EXPECT_EQ(v.Video.Rate.Numerator, 24);
}

// --help and --version answer at once, whatever follows them; the first of the two counts.
TEST(RenderOptions, HelpAndVersion) {
  const struct {
    const char* Line;
    bool Help, Version;
  } cases[] = {
      {"--help", true, false},           {"-h", true, false},
      {"--version", false, true},        {"--version --help", false, true},
      {"--help --version", true, false}, {"-o out.png --version --no-such-option", false, true},
  };
  for (const auto& c : cases) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(Parse(c.Line, o, error)) << c.Line << ": " << error;
    EXPECT_EQ(o.Help, c.Help) << c.Line;
    EXPECT_EQ(o.Version, c.Version) << c.Line;
  }
  EXPECT_EQ(std::string(kRenderVersion).rfind("vexalon-render ", 0), 0u);
}

TEST(RenderOptions, AcceptsTheEdgesOfTheRanges) {
  const char* const lines[] = {
      "--animate a b --frames 1 -o f%d.png --frame-range 0-0",
      "--animate a b --frames 5 -o f%d.png --frame-range 4-4",
      "--animate a b --frames 5 -o f%d.png --frame-range 0-4",
      "--animate a b --frames 999999999 -o f%d.png",
      "--animate a b --frames 2 --save-params p%03d.vxn",  // parameter files alone
      "--region 0,0,640,480 -o t.png",
      "--region 639,479,1,1 -o t.png",
      "--size 65535x1 --region 65534,0,1,1 -o t.png",
      "--region 0,0,1,1 --skip-existing -o t.png",
      "--skip-existing -o still.png",
      // a PNG: a name without an ending, in any letter case
      "-o /dev/stdout",
      "-o f.0001",
      "-o .png",
      "-o x.PNG",
      "-o x.Bmp",
      "--animate a b --frames 2 -o f.%04d",
      "--join -o /dev/stdout t.png",
      // lit pictures: OpenEXR files, 16 bits without --supersample, tiles, N x N rays a pixel
      // of a picture whose N-times picture would be too large for the classic renderers
      "--lit -o x.exr",
      "--lit -o x.EXR",
      "--lit --depth 16 -o x.png",
      "--lit --region 0,0,10,10 -o t.exr",
      "--lit --supersample 2 --region 0,0,10,10 -o t.png",
      "--lit --supersample 8 --size 65535x10 -o x.exr",
      "--join -o poster.exr t1.exr t2.exr",
      // the scene of a parameter file or of keys is known once they are read
      "--params p.vxn -o x.exr",
      "--params p.vxn --depth 16 -o x.png",
      "--animate a b --frames 2 -o f_%04d.exr",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    RenderOptions o;
    std::string error;
    EXPECT_TRUE(Parse(line, o, error)) << error;
  }
}

TEST(RenderOptions, RefusesMistakes) {
  const char* const lines[] = {
      // animations
      "--animate a.vxn --frames 3 -o f%d.png",  // one key
      "--animate --frames 3 -o f%d.png",
      "--animate a b -o f%d.png",  // no frame count
      "--animate a b --frames 0 -o f%d.png",
      "--animate a b --frames 1000000000 -o f%d.png",
      "--animate a b --frames -3 -o f%d.png",
      "--animate a b --frames 3",                // nothing to write
      "--animate a b --frames 3 -o f.png",       // no frame number
      "--animate a b --frames 3 -o f%d_%d.png",  // two
      "--animate a b --frames 3 -o f%s.png",     //
      "--animate a b --frames 3 -o f%d.png --save-params p.vxn",
      "--animate a b --frames 3 -o f%d.png --params c.vxn",
      "--animate a b --frames 3 -o f%d.png --region 0,0,1,1",
      "--animate a b --frames 3 -o f%d.png stray",  // no key after an option
      // frame ranges
      "--animate a b --frames 3 -o f%d.png --frame-range 2-3",  // past the last frame
      "--animate a b --frames 3 -o f%d.png --frame-range 3-3",
      "--animate a b --frames 9 -o f%d.png --frame-range 3-2",
      "--animate a b --frames 9 -o f%d.png --frame-range 3",
      "--animate a b --frames 9 -o f%d.png --frame-range 1-",
      "--animate a b --frames 9 -o f%d.png --frame-range -1",
      "--animate a b --frames 9 -o f%d.png --frame-range 1-2-3",
      "--animate a b --frames 9 -o f%d.png --frame-range a-b",
      "--animate a b --frames 9 -o f%d.png --frame-range +1-2",
      "--frames 3 -o f.png",  // animation options without --animate
      "--smooth -o f.png",
      "--frame-range 0-1 -o f.png",
      // tiles
      "--region 0,0,10,10 --edge-trace -o t.png",
      "--region 600,0,41,480 -o t.png",  // beyond the picture
      "--region 0,400,640,81 -o t.png",
      "--region 0,0,0,10 -o t.png",  // empty
      "--region 0,0,10,0 -o t.png",
      "--region 1,2,3 -o t.png",
      "--region 1,2,3,4,5 -o t.png",
      "--region 1,2,3,x -o t.png",
      "--region -1,0,3,4 -o t.png",
      "--region 0,0,10,10 -o t.bmp",        // tiles are PNG files
      "--region 0,0,10,10 --lit -o t.bmp",  // or a lit picture's OpenEXR files
      "--region 0,0,10,10 --save-params p.vxn",
      // joins
      "--join -o poster.png",  // no tiles
      "--join t1.png t2.png",  // no poster
      "--join -o poster.png --size 10x10 t1.png",
      "--join -o poster.png --threads 2 t1.png",
      "-o poster.png t1.png t2.png",  // tiles without --join
      // endings of no format, refused before anything is read or rendered
      "-o x.png.tmp",
      "-o dir/x.jpg",
      "--supersample 2 -o x.tif",
      "--lit -o x.tif",
      "--animate a b --frames 3 -o f_%04d.tif",
      "--join -o poster.tif t1.png t2.png",
      // what the built-in scene's renderer cannot write or draw: an OpenEXR file of a classic
      // picture, the edge trace of a lit one, 16 bits without --supersample of a classic one
      // and in a BMP
      "-o x.exr",
      "--supersample 2 -o x.exr",
      "--region 0,0,10,10 -o t.exr",
      "--lit --edge-trace -o x.png",
      "--lit --supersample 9 -o x.png",
      "--depth 16 -o x.png",
      "--lit --depth 16 -o x.bmp",
      // videos
      "-o v.mp4",
      "--region 0,0,8,8 -o v.mp4",
      "--join -o poster.mp4 t1.png t2.png",
      "--animate a b --frames 3 -o v_%d.mp4",                       // one file, no frame number
      "--animate a b --frames 3 -o v.mp4 --frame-range 0-1",        // every frame
      "--animate a b --frames 3 -o v.mp4 --frame-files f.png",      // no frame number
      "--animate a b --frames 3 -o v.mp4 --frame-files f_%d.webm",  // frame files are pictures
      "--animate a b --frames 3 -o f_%d.png --fps 30",
      "--animate a b --frames 3 -o f_%d.png --quality 9",
      "--animate a b --frames 3 -o f_%d.png --frame-files g_%d.png",
      "--animate a b --frames 3 -o v.mp4 --fps 0",
      "--animate a b --frames 3 -o v.mp4 --fps 1001",
      "--animate a b --frames 3 -o v.mp4 --fps 1/101",
      "--animate a b --frames 3 -o v.mp4 --fps 2/0",
      "--animate a b --frames 3 -o v.mp4 --fps 29.9701",
      "--animate a b --frames 3 -o v.mp4 --fps .5",
      "--animate a b --frames 3 -o v.mp4 --fps 25fps",
      "--animate a b --frames 3 -o v.mp4 --quality 101",
      "--animate a b --frames 3 -o v.mp4 --quality x",
      "--from-frames f_%d.png -o v.mp4",  // no frame count
      "--from-frames f_%d.png --frames 3 -o g_%d.png",
      "--from-frames f_%d.png --frames 3",
      "--from-frames f.png --frames 3 -o v.mp4",
      "--from-frames f_%d.mp4 --frames 3 -o v.mp4",
      "--from-frames f_%d.png --frames 3 -o v.mp4 --threads 2",
      "--from-frames f_%d.png --frames 3 -o v.mp4 stray",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    RenderOptions o;
    std::string error;
    EXPECT_FALSE(Parse(line, o, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace vexalon
