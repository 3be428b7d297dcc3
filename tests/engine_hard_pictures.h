// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "engine/parameter_record.h"

namespace vexalon::testing {

struct Picture {
  std::string name;
  ParameterRecord p;
  int width, height;
};

// Pictures chosen to be hard for a vector path: rotations about every axis, a
// non-zero fourth coordinate, MaxIterations 0, a light beyond the box, and rays
// that enter the set only at the far face.
inline std::vector<Picture> HardPictures() {
  ParameterRecord base;
  SetDefaultParameters(base);
  std::vector<Picture> pictures;
  pictures.push_back({"defaults", base, 48, 36});
  ParameterRecord p = base;
  p.RotateX = 30.0f;
  p.RotateY = -45.0f;
  p.RotateZ = 100.0f;
  pictures.push_back({"rotated", p, 41, 29});
  p = base;
  p.FourthDimension = 0.2f;
  p.i = -0.2f;
  p.j = 0.6f;
  pictures.push_back({"fourth dimension", p, 37, 23});
  p = base;
  p.MaxIterations = 0;
  pictures.push_back({"no iterations", p, 31, 17});
  p = base;
  p.LightZ = 3.0f;
  p.MaxIterations = 50;
  pictures.push_back({"light behind, long orbits", p, 25, 19});
  p = base;
  p.MinZ = -1.7f;
  p.MaxZ = 0.0f;  // the far face cuts through the set: many rays enter only there
  p.Step = 17;
  p.FineStep = 3;
  pictures.push_back({"far face in the set", p, 33, 27});
  p = base;
  p.Step = 1;
  p.FineStep = 1;
  pictures.push_back({"single steps", p, 29, 21});
  p = base;
  p.i = 2.5f;  // every orbit escapes, also that of the origin
  pictures.push_back({"constant far outside", p, 13, 11});
  p = base;
  p.MinX = -3e19f;  // iterates overflow the single range
  p.MaxX = 3e19f;
  p.Step = 7;
  pictures.push_back({"overflowing orbits", p, 9, 7});
  p = base;
  p.MinX = -3e38f;  // x beyond 2^127, where 2x overflows; the middle row has y = 0 exactly
  p.MaxX = 3e38f;
  p.Step = 7;
  pictures.push_back({"huge box", p, 9, 8});
  p = base;
  p.MinX = -std::numeric_limits<float>::infinity();
  p.Step = 5;
  pictures.push_back({"infinite box", p, 5, 4});
  p = base;
  p.i = std::numeric_limits<float>::quiet_NaN();
  p.Step = 5;
  pictures.push_back({"constant not a number", p, 5, 4});
  return pictures;
}

}  // namespace vexalon::testing
