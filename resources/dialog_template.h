// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexalon {

// A dialog as its resource script describes it: controls in creation order
// (which is also the tab order), positions and sizes in dialog units.
enum class ControlKind {
  LeftText,     // static text, left-aligned
  RightText,    // static text, right-aligned
  CentredText,  // static text, centred
  BlackFrame,   // static frame, marks an area the dialog draws into
  GroupBox,
  Edit,
  PushButton,
  DefaultPushButton,
};

enum ControlStyle : uint32_t {
  kNoStyle = 0,
  kTabStop = 1u << 0,
  kGroup = 1u << 1,  // starts a group
  kBorder = 1u << 2,
  kHidden = 1u << 3,  // not visible
  kAutoHScroll = 1u << 4,
};

struct ControlTemplate {
  ControlKind Kind;
  int Id;  // -1 for controls the program never addresses
  const char* Text;
  int X, Y, Width, Height;
  uint32_t Style;
};

struct DialogTemplate {
  int Id;
  const char* Caption;
  const char* FontName;
  int PointSize;
  int X, Y, Width, Height;
  const ControlTemplate* Controls;
  std::size_t ControlCount;
};

// Looks a dialog up by its resource id; null when there is none.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace vexalon
