// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace vexalon {

// What the enablers look at, read from the main window when a popup opens.
struct EnablerState {
  uint16_t Calculating = 0;
  uint16_t EdgeTrace = 0;
  uint16_t MinSubdivision = 1;
  uint8_t HorizontalResolution = 1;
  uint8_t VerticalResolution = 1;
  int Smoothing = 1;  // samples per side of an output pixel; 1 is Off
  uint16_t ImageSizeCmd = 2109;
  int ClientWidth = 0;  // the main window's client area now
  int ClientHeight = 0;
  bool CanUndo = false;  // the parameter history has steps to undo, to redo
  bool CanRedo = false;
};

// How one menu item or popup entry shows. A command without an enabler is
// always enabled and keeps its text and check mark.
struct CommandAppearance {
  bool HasEnabler = false;
  bool Enabled = true;
  bool SetsCheck = false;
  bool Checked = false;
  std::string Text;  // empty: the stored text stays
};

CommandAppearance EnableCommand(int id, const EnablerState& state);

}  // namespace vexalon
