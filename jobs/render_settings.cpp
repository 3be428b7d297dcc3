// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/render_settings.h"

#include <cstring>

#include "engine/evaluation_pool.h"
#include "jobs/picture_table.h"

namespace vexalon {

namespace {

// FNV-1a 64 over bytes.
class KeyHash {
 public:
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t n = 0; n < size; ++n) hash_ = (hash_ ^ bytes[n]) * 0x100000001b3ull;
  }
  void AddNumber(uint64_t value) {
    unsigned char bytes[8];
    for (int n = 0; n < 8; ++n) bytes[n] = static_cast<unsigned char>(value >> (8 * n));
    Add(bytes, sizeof bytes);
  }
  template <typename Record, std::size_t N>
  void AddFields(const FieldRow<Record> (&rows)[N], const Record& record) {
    for (const FieldRow<Record>& row : rows) {
      switch (row.Kind) {
        case FieldKind::Float: {
          uint32_t bits;
          std::memcpy(&bits, &(record.*row.Float), sizeof bits);
          AddNumber(bits);
          break;
        }
        case FieldKind::Wide:
          AddNumber(record.*row.Wide);
          break;
        case FieldKind::Narrow:
          AddNumber(record.*row.Narrow);
          break;
        case FieldKind::Choice:
          AddNumber(row.GetChoice(record));
          break;
      }
    }
  }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

RenderSettings::RenderSettings() : Scene(DefaultScene()), Table(BuiltInTable()) {}

PictureRegion RenderSettings::Rendered() const {
  return HasRegion ? Region : PictureRegion{0, 0, Width, Height};
}

int RenderSettings::EvaluationThreads() const {
  return Threads > 0 ? Threads : EvaluationPool::DefaultThreads();
}

bool RenderSettings::LitAlpha() const {
  return Scene.Lighting.Background == BackgroundKind::Transparent;
}

std::string RenderedSizeText(const RenderSettings& settings) {
  if (settings.Kind() == RenderKind::Mesh) {
    return "a mesh of " + std::to_string(settings.MeshCells) +
           " cells along the box's longest edge";
  }
  const PictureRegion rendered = settings.Rendered();
  const RenderKind kind = settings.Kind();
  std::string text = std::to_string(rendered.Width) + " x " + std::to_string(rendered.Height) +
                     (kind == RenderKind::Lit ? " lit pixels" : " pixels");
  if (kind == RenderKind::Smooth || (kind == RenderKind::Lit && settings.LitSamples() > 1)) {
    const std::string n =
        std::to_string(kind == RenderKind::Lit ? settings.LitSamples() : settings.Samples);
    text += " at " + n + " x " + n + " samples";
  }
  return text;
}

uint64_t LitSceneKey(const RenderSettings& settings) {
  KeyHash hash;
  hash.AddFields(kParameterFields, settings.Scene.Fractal);
  hash.AddFields(kLightingFields, settings.Scene.Lighting);
  for (const Rgb& colour : settings.Table) {
    const unsigned char rgb[3] = {colour.Red, colour.Green, colour.Blue};
    hash.Add(rgb, sizeof rgb);
  }
  hash.AddNumber(uint64_t(settings.LitSamples()));
  hash.AddNumber(uint64_t(settings.Width));
  hash.AddNumber(uint64_t(settings.Height));
  return hash.Value();
}

}  // namespace vexalon
