// SPDX-License-Identifier: GPL-3.0-or-later
// Renders one lit scene to files, for the tests that check the lit renderer from outside (its
// passes against the fine-step reference, its files against an independent reader) until
// vexalon-render can write them itself.
//
// Usage: lit_scene KEY=VALUE...
//   width, height (160 x 120), box=minx,miny,minz,maxx,maxy,maxz, light=x,y,z,
//   rotate=x,y,z, c=i,j,k,l, fourth, iterations, fov, shadows=off|hard|soft, softness, ao,
//   specular, shininess, fog, exposure, colour=orbit|shade, background=colour0|gradient|
//   transparent, supersample, threads (0: all), region=left,top,width,height, exr=FILE,
//   png=FILE, depth=8|16
// Exit status 0 when every file was written.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/evaluation_pool.h"
#include "image/color_settings.h"
#include "image/true_colour_png.h"
#include "lit/lit_exr.h"
#include "lit/lit_output.h"
#include "lit/lit_render.h"

namespace {

using namespace vexalon;

std::vector<double> Numbers(const std::string& text, std::size_t count) {
  std::vector<double> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) values.push_back(std::stod(item));
  if (values.size() != count)
    throw std::invalid_argument("expected " + std::to_string(count) + " numbers in " + text);
  return values;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

int Run(const std::map<std::string, std::string>& keys) {
  auto has = [&](const char* key) { return keys.count(key) > 0; };
  auto get = [&](const char* key) { return keys.at(key); };
  ParameterRecord p;
  SetDefaultParameters(p);
  LightingRecord l = kDefaultLighting;
  l.Renderer = RendererKind::Lit;
  l.Shadows = ShadowKind::Hard;
  int width = 160, height = 120, supersample = 1, threads = 0, depth = 8;
  if (has("width")) width = std::stoi(get("width"));
  if (has("height")) height = std::stoi(get("height"));
  if (has("box")) {
    const auto v = Numbers(get("box"), 6);
    p.MinX = float(v[0]), p.MinY = float(v[1]), p.MinZ = float(v[2]);
    p.MaxX = float(v[3]), p.MaxY = float(v[4]), p.MaxZ = float(v[5]);
  }
  if (has("light")) {
    const auto v = Numbers(get("light"), 3);
    p.LightX = float(v[0]), p.LightY = float(v[1]), p.LightZ = float(v[2]);
  }
  if (has("rotate")) {
    const auto v = Numbers(get("rotate"), 3);
    p.RotateX = float(v[0]), p.RotateY = float(v[1]), p.RotateZ = float(v[2]);
  }
  if (has("c")) {
    const auto v = Numbers(get("c"), 4);
    p.i = float(v[0]), p.j = float(v[1]), p.k = float(v[2]), p.l = float(v[3]);
  }
  if (has("fourth")) p.FourthDimension = std::stof(get("fourth"));
  if (has("iterations")) p.MaxIterations = uint16_t(std::stoi(get("iterations")));
  if (has("fov")) l.FieldOfView = std::stof(get("fov"));
  if (has("shadows")) {
    const std::string s = get("shadows");
    l.Shadows = s == "off" ? ShadowKind::Off : s == "soft" ? ShadowKind::Soft : ShadowKind::Hard;
  }
  if (has("softness")) l.Softness = std::stof(get("softness"));
  if (has("ao")) l.AmbientOcclusion = std::stof(get("ao"));
  if (has("specular")) l.Specular = std::stof(get("specular"));
  if (has("shininess")) l.Shininess = std::stof(get("shininess"));
  if (has("fog")) l.Fog = std::stof(get("fog"));
  if (has("exposure")) l.Exposure = std::stof(get("exposure"));
  if (has("colour"))
    l.ColourFrom = get("colour") == "shade" ? ColourSource::Shade : ColourSource::Orbit;
  if (has("background")) {
    const std::string b = get("background");
    l.Background = b == "gradient"      ? BackgroundKind::Gradient
                   : b == "transparent" ? BackgroundKind::Transparent
                                        : BackgroundKind::Colour0;
  }
  if (has("supersample")) supersample = std::stoi(get("supersample"));
  if (has("threads")) threads = std::stoi(get("threads"));
  if (has("depth")) depth = std::stoi(get("depth"));
  ColorSettingsRecord colours;
  SetDefaultColors(colours);
  const LitScene scene = MakeLitScene(p, p, l, GradientTable(colours), width, height, supersample);
  LitRegion region{0, 0, width, height};
  if (has("region")) {
    const auto v = Numbers(get("region"), 4);
    region = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
  }
  EvaluationPool pool(threads > 0 ? threads : EvaluationPool::DefaultThreads());
  LitRunOptions options;
  options.Pool = &pool;
  LitPicture picture;
  RenderLit(scene, region, options, picture);
  bool ok = true;
  if (has("exr")) ok = Write(get("exr"), EncodeLitExr(picture)) && ok;
  if (has("png")) {
    const bool alpha = scene.Lighting.Background == BackgroundKind::Transparent;
    ok = Write(get("png"), EncodeTrueColourPng(LitToTrueColour(picture, depth, alpha))) && ok;
  }
  if (!ok) std::fprintf(stderr, "lit_scene: a file could not be written\n");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> keys;
  for (int a = 1; a < argc; ++a) {
    const char* equals = std::strchr(argv[a], '=');
    if (!equals) {
      std::fprintf(stderr, "lit_scene: %s is no KEY=VALUE\n", argv[a]);
      return 2;
    }
    keys[std::string(argv[a], std::size_t(equals - argv[a]))] = equals + 1;
  }
  try {
    return Run(keys);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lit_scene: %s\n", e.what());
    return 2;
  }
}
