// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/render_options.h"

#include <cstring>

#include "common/file_name.h"
#include "image/smooth_colour.h"
#include "jobs/frame_pattern.h"
#include "jobs/picture_render.h"

namespace vexalon {

const char kRenderVersion[] = "vexalon-render " VEXALON_VERSION "\n";

namespace {

// A decimal number of at most `digits` digits, from `low` to `high`.
template <typename Number>
bool ParseNumber(const std::string& text, Number low, Number high, Number& value,
                 std::size_t digits = 5) {
  if (text.empty() || text.size() > digits) return false;
  Number result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result < low || result > high) return false;
  value = result;
  return true;
}

bool ParseSize(const std::string& text, int& width, int& height) {
  const std::string::size_type x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  return ParseNumber(text.substr(0, x), 1, 65535, width) &&
         ParseNumber(text.substr(x + 1), 1, 65535, height);
}

// "A-B", both counted from 0.
bool ParseFrameRange(const std::string& text, int64_t& first, int64_t& last) {
  const std::string::size_type dash = text.find('-');
  if (dash == std::string::npos) return false;
  const int64_t most = 999999999;
  return ParseNumber<int64_t>(text.substr(0, dash), 0, most, first, 9) &&
         ParseNumber<int64_t>(text.substr(dash + 1), 0, most, last, 9);
}

// "X,Y,W,H".
bool ParseRegion(const std::string& text, PictureRegion& region) {
  int numbers[4];
  std::string::size_type start = 0;
  for (int n = 0; n < 4; ++n) {
    const std::string::size_type comma = n < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return false;
    const int low = n < 2 ? 0 : 1;
    if (!ParseNumber(text.substr(start, comma - start), low, 65535, numbers[n])) return false;
    start = comma + 1;
  }
  region = {numbers[0], numbers[1], numbers[2], numbers[3]};
  return true;
}

// "I/K", a slab I of K slabs, I counted from 0.
bool ParseSlab(const std::string& text, int& slab, int& slabs) {
  const std::string::size_type slash = text.find('/');
  if (slash == std::string::npos) return false;
  return ParseNumber(text.substr(0, slash), 0, 8192, slab) &&
         ParseNumber(text.substr(slash + 1), 1, 8193, slabs) && slab < slabs;
}

// The part of the help an option is shown in.
enum class Section { General, Smooth, Lit, Animation, Video, Poster, Mesh };

// One option: its name, whether a value follows, its lines of the help, and what it sets.
// Options without a value get an empty text.
struct OptionEntry {
  const char* Name;
  bool TakesValue;
  Section Part;
  const char* Help;
  bool (*Apply)(const std::string& value, RenderOptions& options, std::string& error);
};

bool Refuse(std::string& error, const std::string& message) {
  error = message;
  return false;
}

const OptionEntry kOptions[] = {
    {"--params", true, Section::General,
     "  --params FILE.VXN        take the parameters from a parameter file\n"
     "                           (default: the built-in defaults)\n",
     [](const std::string& v, RenderOptions& o, std::string&) {
       o.ParamsPath = v;
       return true;
     }},
    {"--size", true, Section::General,
     "  --size WIDTHxHEIGHT      image size in pixels, 1 to 65535 each (default 640x480)\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       return ParseSize(v, o.Picture.Width, o.Picture.Height) ||
              Refuse(e, "bad size '" + v + "': give WIDTHxHEIGHT, each from 1 to 65535");
     }},
    {"--edge-trace", false, Section::General,
     "  --edge-trace             use the edge-trace renderer instead of the plain scan\n",
     [](const std::string&, RenderOptions& o, std::string&) {
       o.Picture.EdgeTrace = true;
       return true;
     }},
    {"--min-subdivision", true, Section::General,
     "  --min-subdivision N      minimum subdivision of the edge-trace renderer, 1 to 5\n"
     "                           (default 1)\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       return ParseNumber(v, 1, 5, o.Picture.MinSubdivision) ||
              Refuse(e, "bad minimum subdivision '" + v + "': give 1 to 5");
     }},
    {"--palette", true, Section::General,
     "  --palette FILE           colour the picture with a palette file: a JASC palette\n"
     "                           when the name ends in PAL (any letter case), else a\n"
     "                           Fractint map (default: the built-in gradient)\n",
     [](const std::string& v, RenderOptions& o, std::string&) {
       o.PalettePath = v;
       return true;
     }},
    {"--threads", true, Section::General,
     "  --threads N              number of evaluation threads, at least 1\n"
     "                           (default: one per usable processor)\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       return ParseNumber(v, 1, 1024, o.Picture.Threads) ||
              Refuse(e, "bad thread count '" + v + "': give 1 to 1024");
     }},
    {"--save-params", true, Section::General,
     "  --save-params FILE.VXN   write the parameters in force into FILE, keeping\n"
     "                           everything else the file holds; without -o nothing\n"
     "                           is rendered\n",
     [](const std::string& v, RenderOptions& o, std::string&) {
       o.SaveParamsPath = v;
       return true;
     }},
    {"-o", true, Section::General,
     "  -o OUT                   write the picture to OUT: a BMP when OUT ends in .bmp,\n"
     "                           a PNG when it ends in .png or has no ending, an\n"
     "                           OpenEXR file of a lit picture's passes when it ends\n"
     "                           in .exr (another ending is refused); pixel values\n"
     "                           are the palette indices (with --supersample or a lit\n"
     "                           picture: red, green, blue); with --mesh the mesh\n"
     "                           (Meshes, below); with --animate, OUT.mp4 or\n"
     "                           OUT.webm is a video (Videos, below)\n",
     [](const std::string& v, RenderOptions& o, std::string&) {
       o.OutputPath = v;
       return true;
     }},
    {"--skip-existing", false, Section::General,
     "  --skip-existing          leave every output file that already exists (picture,\n"
     "                           frame, tile or parameter file); every file is written\n"
     "                           whole or not at all, so an existing one is complete\n",
     [](const std::string&, RenderOptions& o, std::string&) {
       o.SkipExisting = true;
       return true;
     }},
    {"--help", false, Section::General, "  --help                   show this help and exit\n",
     nullptr},
    {"--version", false, Section::General, "  --version                show the version and exit\n",
     nullptr},
    {"--supersample", true, Section::Smooth,
     "  --supersample N          a smooth picture: N x N samples of the N-times picture\n"
     "                           (N from 1 to 8) averaged in linear light into each\n"
     "                           pixel, written as an RGB PNG or a 24-bit BMP; also\n"
     "                           for --edge-trace, --region, --join and --animate.\n"
     "                           A lit picture takes N x N rays a pixel instead\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       return ParseNumber(v, kMinSupersample, kMaxSupersample, o.Picture.Samples, 1) ||
              Refuse(e, "bad supersampling '" + v + "': give 1 to 8");
     }},
    {"--depth", true, Section::Smooth,
     "  --depth 8|16             bits of each colour component of a smooth or lit\n"
     "                           picture (default 8); 16 bits are written as PNG only\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       if (v != "8" && v != "16") return Refuse(e, "bad depth '" + v + "': give 8 or 16");
       o.Picture.Depth = v == "8" ? 8 : 16;
       o.HasDepth = true;
       return true;
     }},
    {"--lit", false, Section::Lit,
     "  --lit                    draw with the lit renderer (Renderer=Lit) whatever the\n"
     "                           scene's [Lighting] section says, with its settings or,\n"
     "                           without the section, its defaults: rays found by a\n"
     "                           distance estimate, shadows, ambient occlusion,\n"
     "                           specular light, colour from the orbit, fog and\n"
     "                           exposure, in linear light. Written as an sRGB PNG\n"
     "                           (RGBA for Background=Transparent), a 24-bit BMP, or\n"
     "                           an OpenEXR file (-o OUT.exr) of 32-bit float channels\n"
     "                           R, G, B, A (linear light, coverage), Z (view-space z\n"
     "                           of the hit, +inf for none), N.X, N.Y, N.Z (normal),\n"
     "                           Shadow (1 lit) and AO (1 open); also for\n"
     "                           --supersample, --region, --join and --animate\n",
     [](const std::string&, RenderOptions& o, std::string&) {
       o.Lit = true;
       return true;
     }},
    {"--animate", false, Section::Animation,
     "  --animate KEY.VXN KEY.VXN [KEY.VXN...]\n"
     "                           render the frames of an animation through two or more\n"
     "                           key parameter files; -o and --save-params then take a\n"
     "                           file name pattern with the frame number written as %d\n"
     "                           or %0Wd, say frames/f_%04d.png (%% for a % sign)\n",
     nullptr},
    {"--frames", true, Section::Animation,
     "  --frames N               the number of frames, at least 1: the first on the\n"
     "                           first key, the last on the last, evenly spread\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       return ParseNumber<int64_t>(v, 1, 999999999, o.Frames, 9) ||
              Refuse(e, "bad frame count '" + v + "': give 1 to 999999999");
     }},
    {"--smooth", false, Section::Animation,
     "  --smooth                 float values follow a Catmull-Rom curve through the\n"
     "                           keys instead of straight lines from key to key\n",
     [](const std::string&, RenderOptions& o, std::string&) {
       o.Curve = FrameCurve::CatmullRom;
       return true;
     }},
    {"--frame-range", true, Section::Animation,
     "  --frame-range A-B        render only frames A to B, counted from 0, inclusive;\n"
     "                           each is the very file a full run writes for it\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       o.HasFrameRange = true;
       return ParseFrameRange(v, o.FirstFrame, o.LastFrame) ||
              Refuse(e, "bad frame range '" + v + "': give FIRST-LAST, frames counted from 0");
     }},
    {"--fps", true, Section::Video,
     "  --fps RATE               frames a second of the video: a whole number, a\n"
     "                           decimal (29.97) or a fraction (30000/1001), from\n"
     "                           0.01 to 1000 (default 25)\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       o.HasVideoSettings = true;
       return ParseFrameRate(v, o.Video.Rate) ||
              Refuse(e, "bad frame rate '" + v +
                            "': give frames a second, say 25, 29.97 or 30000/1001, from 0.01 "
                            "to 1000");
     }},
    {"--quality", true, Section::Video,
     "  --quality Q              the video's quality, 0 (smallest file) to 100 (best):\n"
     "                           the encoder's constant rate factor from its worst\n"
     "                           to 0, evenly (default 75: H.264's 13 of 51, VP9's\n"
     "                           16 of 63)\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       o.HasVideoSettings = true;
       return ParseNumber(v, 0, kBestVideoQuality, o.Video.Quality, 3) ||
              Refuse(e, "bad quality '" + v + "': give 0 (smallest file) to 100 (best)");
     }},
    {"--frame-files", true, Section::Video,
     "  --frame-files PATTERN    write each frame's picture by the frame pattern too,\n"
     "                           the very file that -o PATTERN writes, say\n"
     "                           frames/f_%04d.png\n",
     [](const std::string& v, RenderOptions& o, std::string&) {
       o.FrameFilesPath = v;
       return true;
     }},
    {"--from-frames", true, Section::Video,
     "  --from-frames PATTERN --frames N -o OUT.mp4|OUT.webm\n"
     "                           make the video of the pictures 0 to N-1 of the frame\n"
     "                           pattern, which must all exist and be of one size (the\n"
     "                           frames of a farm's job array, say); takes --fps,\n"
     "                           --quality and --skip-existing besides\n",
     [](const std::string& v, RenderOptions& o, std::string&) {
       o.FromFramesPath = v;
       return true;
     }},
    {"--region", true, Section::Poster,
     "  --region X,Y,W,H         render only the W x H rectangle of the --size\n"
     "                           picture whose top-left corner is column X, row Y\n"
     "                           (rows counted from the top), plain scan or lit\n"
     "                           renderer, as a PNG tile that records its place (an\n"
     "                           oFFs chunk) and the picture's size (a tEXt chunk), or\n"
     "                           a lit picture's OpenEXR tile (its data and display\n"
     "                           windows, a \"Vexalon tile\" attribute)\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       o.Picture.HasRegion = true;
       return ParseRegion(v, o.Picture.Region) ||
              Refuse(e, "bad region '" + v + "': give X,Y,WIDTH,HEIGHT in pixels");
     }},
    {"--join", false, Section::Poster,
     "  --join -o POSTER TILE... join tiles into the whole picture: the very file one\n"
     "                           run of the whole picture writes. Tiles that overlap,\n"
     "                           leave a gap, or disagree on the size or the palette\n"
     "                           (smooth tiles: on N and the depth; lit tiles: on the\n"
     "                           scene, N, depth and alpha) are refused; OpenEXR\n"
     "                           tiles join into an OpenEXR poster. Given the part\n"
     "                           files of --slab, it joins a mesh\n",
     [](const std::string&, RenderOptions& o, std::string&) {
       o.Join = true;
       return true;
     }},
    {"--mesh", true, Section::Mesh,
     "  --mesh N                 export the surface of the set within the view box as\n"
     "                           a closed mesh of N cells along the box's longest edge\n"
     "                           (2 to 8192): -o MESH.stl (binary STL), MESH.ply\n"
     "                           (binary PLY) or MESH.obj; tells the triangles,\n"
     "                           vertices and enclosed volume at the end\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       return ParseNumber(v, 2, 8192, o.Picture.MeshCells) ||
              Refuse(e, "bad mesh grid '" + v + "': give 2 to 8192 cells");
     }},
    {"--mesh-colours", false, Section::Mesh,
     "  --mesh-colours           colour a PLY mesh's vertices from the palette by their\n"
     "                           depth in the box: 254 on its near face to 1 on its far\n"
     "                           face\n",
     [](const std::string&, RenderOptions& o, std::string&) {
       o.Picture.MeshColours = true;
       return true;
     }},
    {"--slab", true, Section::Mesh,
     "  --slab I/K               export only slab I of K (I from 0) of the grid, cut\n"
     "                           across its longest edge, into the part file -o\n"
     "                           MESH.stl.part (.ply.part, .obj.part); --join -o\n"
     "                           MESH.stl with the K parts, in any order, writes the\n"
     "                           very file one run writes. Parts of other meshes,\n"
     "                           formats or slab counts, a slab twice or missing are\n"
     "                           refused\n",
     [](const std::string& v, RenderOptions& o, std::string& e) {
       return ParseSlab(v, o.Picture.MeshSlab, o.Picture.MeshSlabs) ||
              Refuse(e, "bad slab '" + v + "': give I/K, slab I of K counted from 0");
     }},
};

// What a mesh is not made with: the picture's options.
const char* const kPictureOnly[] = {
    "--size",    "--edge-trace", "--min-subdivision", "--supersample", "--depth", "--region",
    "--animate", "--frames",     "--smooth",          "--frame-range", "--lit"};

const OptionEntry* FindOption(const std::string& name) {
  for (const OptionEntry& entry : kOptions) {
    if (name == entry.Name) return &entry;
  }
  return nullptr;
}

std::string MakeUsage() {
  std::string usage =
      "Usage: vexalon-render [OPTION]...\n"
      "   or: vexalon-render --animate KEY.VXN KEY.VXN... --frames N [OPTION]...\n"
      "   or: vexalon-render --from-frames PATTERN --frames N -o OUT.mp4|OUT.webm\n"
      "   or: vexalon-render --join -o POSTER TILE...\n"
      "   or: vexalon-render --mesh N [--slab I/K] [OPTION]... -o MESH.stl|.ply|.obj\n"
      "   or: vexalon-render --join -o MESH PART...\n"
      "Renders one picture of a quaternion Julia set, exactly as the Vexalon desktop\n"
      "program shows it, and writes it as an 8-bit palette PNG or BMP; or the frames\n"
      "of an animation through key parameter files; or one tile of a large picture;\n"
      "or a closed mesh of the set for 3-D printing and 3-D programs. With the lit\n"
      "renderer (--lit, or Renderer=Lit in the parameter file) it writes a lit\n"
      "picture: an sRGB PNG or BMP, or its passes as OpenEXR.\n"
      "\n";
  const struct {
    Section Part;
    const char* Title;
  } parts[] = {{Section::General, ""},
               {Section::Smooth, "\nSmooth pictures:\n"},
               {Section::Lit, "\nLit pictures:\n"},
               {Section::Animation, "\nAnimations:\n"},
               {Section::Video,
                "\nVideos (written by Debian's ffmpeg program, which must be installed):\n"
                "  -o OUT.mp4 (H.264) or -o OUT.webm (VP9) with --animate writes the frames as\n"
                "  one video, 4:2:0 colours in BT.709, each frame the very picture a frame file\n"
                "  holds; an odd width or height gets one black column on the right or row at\n"
                "  the bottom. --frame-range is refused: render ranges as frame files, then\n"
                "  make the video of them with --from-frames.\n"},
               {Section::Poster, "\nPosters:\n"},
               {Section::Mesh, "\nMeshes:\n"}};
  for (const auto& part : parts) {
    usage += part.Title;
    for (const OptionEntry& entry : kOptions) {
      if (entry.Part == part.Part) usage += entry.Help;
    }
  }
  return usage +
         "\n"
         "Index 0 is the background, 1 to 254 the lit surface, 255 surface turned away\n"
         "from the light. Exit status: 0 on success, 2 for bad input (nothing is written),\n"
         "1 when the output cannot be written.\n"
         "\n"
         "Environment: VEXALON_SCALAR=1 evaluates on the scalar path alone, as on a\n"
         "processor without AVX2 and FMA; the picture is the same.\n";
}

bool CheckPattern(const std::string& option, const std::string& text, std::string& error) {
  FramePattern pattern;
  if (text.empty() || pattern.Parse(text, error)) return true;
  error = option + ": " + error;
  return false;
}

bool CheckAnimation(const RenderOptions& options, std::string& error) {
  if (!options.Animate()) {
    if (options.Frames > 0 || options.Curve != FrameCurve::Linear || options.HasFrameRange) {
      error = "--frames, --smooth and --frame-range belong to --animate";
      return false;
    }
    return true;
  }
  if (options.Frames == 0) {
    error = "--animate needs the number of frames: --frames N";
    return false;
  }
  if (!options.ParamsPath.empty() || options.Picture.HasRegion) {
    error = "--animate takes its parameters from the keys: leave out --params and --region";
    return false;
  }
  if (options.HasFrameRange &&
      (options.FirstFrame > options.LastFrame || options.LastFrame >= options.Frames)) {
    error = "frame range " + std::to_string(options.FirstFrame) + "-" +
            std::to_string(options.LastFrame) + " is not within the frames 0-" +
            std::to_string(options.Frames - 1);
    return false;
  }
  // An ending of no format first: "v.avi" is a video the user meant, not a pattern short of
  // its frame number.
  OutputFormat format;
  if (!options.OutputPath.empty() && !OutputFormatOf(options.OutputPath, format, error)) {
    return false;
  }
  return (options.Format.Kind == OutputKind::Video ||
          CheckPattern("-o", options.OutputPath, error)) &&
         CheckPattern("--save-params", options.SaveParamsPath, error);
}

// A frame pattern of picture files (not of videos), for the option.
bool CheckFramePictures(const std::string& option, const std::string& text, std::string& error) {
  OutputFormat format;
  if (!CheckPattern(option, text, error) || !OutputFormatOf(text, format, error)) return false;
  if (format.Kind == OutputKind::Picture) return true;
  error = option + " names frame files, which are pictures: give a pattern ending in .png or .bmp";
  return false;
}

// Whether -o names a video (by its ending); then its format is the options'.
bool NamesVideo(RenderOptions& options) {
  OutputFormat format;
  std::string ignored;
  if (options.OutputPath.empty() || !OutputFormatOf(options.OutputPath, format, ignored) ||
      format.Kind != OutputKind::Video) {
    return false;
  }
  options.Format = format;
  options.Video.Format = format.Video;
  return true;
}

// A video is one file: a name with a frame number in it is a mistake.
bool CheckVideoName(const std::string& name, std::string& error) {
  FramePattern numbered;
  std::string ignored;
  if (!numbered.Parse(name, ignored)) return true;
  error = "\"" + name +
          "\" names a video, one file of every frame: give its name without a frame number, "
          "and a frame pattern to --frame-files for the frames' files";
  return false;
}

// A video's options, before the animation's: an -o that ends as a video names one file, no
// frame pattern.
bool CheckVideo(RenderOptions& options, std::string& error) {
  if (!NamesVideo(options)) {
    if (!options.HasVideoSettings && options.FrameFilesPath.empty()) return true;
    error = "--fps, --quality and --frame-files belong to a video: give -o OUT.mp4 or -o OUT.webm";
    return false;
  }
  if (options.Mode != RenderMode::Animation) {
    error =
        "a video is made of the frames of an animation: give --animate KEY.VXN KEY.VXN... "
        "--frames N, or --from-frames PATTERN --frames N";
    return false;
  }
  if (!CheckVideoName(options.OutputPath, error)) return false;
  if (options.HasFrameRange) {
    error =
        "a video holds every frame: leave out --frame-range, or render the ranges as frame "
        "files (-o PATTERN) and make the video of them with --from-frames";
    return false;
  }
  return options.FrameFilesPath.empty() ||
         CheckFramePictures("--frame-files", options.FrameFilesPath, error);
}

// --from-frames PATTERN --frames N -o VIDEO, with --fps, --quality and --skip-existing.
bool CheckVideoOfFrames(RenderOptions& options, const std::vector<std::string>& given,
                        std::string& error) {
  for (const std::string& option : given) {
    if (option != "--from-frames" && option != "--frames" && option != "--fps" &&
        option != "--quality" && option != "-o" && option != "--skip-existing") {
      error =
          "--from-frames takes the frame pattern, --frames N, -o OUT.mp4 or -o OUT.webm, "
          "--fps, --quality and --skip-existing, not " +
          option;
      return false;
    }
  }
  if (options.Frames == 0) {
    error = "--from-frames needs the number of frames: --frames N";
    return false;
  }
  if (!NamesVideo(options)) {
    error = "--from-frames makes a video: give -o OUT.mp4 or -o OUT.webm";
    return false;
  }
  return CheckVideoName(options.OutputPath, error) &&
         CheckFramePictures("--from-frames", options.FromFramesPath, error);
}

bool CheckRegion(const RenderOptions& options, std::string& error) {
  const RenderSettings& picture = options.Picture;
  if (!picture.HasRegion) return true;
  const PictureRegion& r = picture.Region;
  if (int64_t(r.Left) + r.Width > picture.Width || int64_t(r.Top) + r.Height > picture.Height) {
    error = "region " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
            std::to_string(r.Width) + "," + std::to_string(r.Height) + " does not lie within the " +
            std::to_string(picture.Width) + "x" + std::to_string(picture.Height) + " picture";
    return false;
  }
  if (options.OutputPath.empty()) {
    error = "a tile is written as a PNG (or an OpenEXR file of a lit picture): give -o TILE.png";
    return false;
  }
  return true;
}

// What the run does, from the options it was given.
RenderMode ModeOf(const RenderOptions& options) {
  if (options.Join) return RenderMode::Join;
  if (!options.FromFramesPath.empty()) return RenderMode::VideoOfFrames;
  if (options.Picture.MeshCells > 0) return RenderMode::Mesh;
  if (options.Animate()) return RenderMode::Animation;
  if (options.Picture.HasRegion) return RenderMode::Tile;
  return RenderMode::Still;
}

// A mesh takes none of a picture's options, and the mesh's options belong to a mesh.
bool CheckMesh(const RenderOptions& options, const std::vector<std::string>& given,
               std::string& error) {
  const RenderSettings& mesh = options.Picture;
  if (options.Mode != RenderMode::Mesh) {
    if (mesh.MeshSlabs > 0 || mesh.MeshColours) {
      error = "--slab and --mesh-colours belong to --mesh";
      return false;
    }
    return true;
  }
  for (const std::string& option : given) {
    for (const char* picture : kPictureOnly) {
      if (option != picture) continue;
      error = "--mesh makes a mesh, not a picture: leave out " + option;
      return false;
    }
  }
  if (options.OutputPath.empty()) {
    error = mesh.MeshSlabs > 0 ? "--slab needs the part file: give -o MESH.stl.part"
                               : "--mesh needs the mesh file: give -o MESH.stl, .ply or .obj";
    return false;
  }
  return true;
}

// The output's format by its ending: before any work. A slab's part file is named as its mesh
// with ".part" after it; whether the format holds a mesh is known at once, whether it holds a
// picture once its scene is (PictureRender::Check).
bool CheckOutput(RenderOptions& options, std::string& error) {
  if (options.OutputPath.empty()) return true;
  const bool part = options.Mode == RenderMode::Mesh && options.Picture.MeshSlabs > 0;
  if (!part && EndsWithIgnoringCase(options.OutputPath, kMeshPartEnding) &&
      options.Mode == RenderMode::Mesh) {
    error = "\"" + options.OutputPath + "\" is a slab's part file: give --slab I/K";
    return false;
  }
  if (!(part ? MeshPartFormatOf(options.OutputPath, options.Format, error)
             : OutputFormatOf(options.OutputPath, options.Format, error))) {
    return false;
  }
  if (options.Join && options.Format.Kind == OutputKind::Video) {
    error = "a poster is one picture, no video: give -o POSTER.png or -o POSTER.bmp";
    return false;
  }
  return options.Mode != RenderMode::Mesh || OutputTakes(options.Format, options.Picture, error);
}

}  // namespace

const std::string kRenderUsage = MakeUsage();

SceneRecord SceneInForce(const RenderOptions& options, SceneRecord scene) {
  if (options.Lit) scene.Lighting.Renderer = RendererKind::Lit;
  return scene;
}

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error) {
  std::vector<std::string> loose;  // arguments that are no option: the tiles of --join
  std::vector<std::string> given;  // the options, in order
  bool otherThanJoin = false;      // an option that --join does not take
  for (int n = 1; n < argc; ++n) {
    const std::string option = argv[n];
    if (option == "--help" || option == "-h") {
      options.Help = true;
      return true;
    }
    if (option == "--version") {
      options.Version = true;
      return true;
    }
    otherThanJoin = otherThanJoin || (option != "--join" && option != "-o" && option[0] == '-');
    const OptionEntry* entry = FindOption(option);
    if (entry) given.push_back(option);
    if (option == "--animate") {
      options.KeyPaths.clear();
      while (n + 1 < argc && argv[n + 1][0] != '-' && argv[n + 1][0] != '\0') {
        options.KeyPaths.push_back(argv[++n]);
      }
      if (options.KeyPaths.size() < 2) {
        error = "--animate needs at least two key parameter files";
        return false;
      }
    } else if (entry && entry->TakesValue) {
      if (n + 1 >= argc) {
        error = "option '" + option + "' needs a value";
        return false;
      }
      const std::string value = argv[++n];
      if (value.empty() && option != "--size") {
        error = "option '" + option + "' needs a non-empty value";
        return false;
      }
      if (!entry->Apply(value, options, error)) return false;
    } else if (entry) {
      entry->Apply("", options, error);
    } else if (!option.empty() && option[0] == '-') {
      error = "unknown option '" + option + "'";
      return false;
    } else {
      loose.push_back(option);
    }
  }
  options.Mode = ModeOf(options);
  if (options.Mode == RenderMode::Join) {
    if (otherThanJoin || options.OutputPath.empty() || loose.empty()) {
      error = "--join takes -o POSTER and the tiles (or -o MESH and the parts), nothing else";
      return false;
    }
    options.TilePaths = loose;
    return CheckOutput(options, error);
  }
  if (!loose.empty()) {
    error = "unexpected argument '" + loose.front() + "'";
    return false;
  }
  if (options.Mode == RenderMode::VideoOfFrames) return CheckVideoOfFrames(options, given, error);
  if (options.OutputPath.empty() && options.SaveParamsPath.empty()) {
    error = "nothing to do: give -o OUT to render, or --save-params FILE";
    return false;
  }
  if (!(CheckVideo(options, error) && CheckMesh(options, given, error) &&
        CheckAnimation(options, error) && CheckRegion(options, error) &&
        CheckOutput(options, error))) {
    return false;
  }
  // Without --params or keys the scene is the built-in one: what depends on it is known now.
  if (options.Mode == RenderMode::Mesh || !options.ParamsPath.empty() || options.Animate())
    return true;
  RenderSettings picture = options.Picture;
  picture.Scene = SceneInForce(options, picture.Scene);
  return PictureRender().Check(picture, options.Output(), options.HasDepth, error);
}

}  // namespace vexalon
