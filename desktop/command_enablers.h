// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
  std::vector<std::string> RecentFiles;  // the recent parameter files, the newest first
  int DisplayScale = 100;                // percent; 0 fits the picture into the window
  bool Lit = false;                      // the values in force ask for the lit renderer
};

// How one menu item or popup entry shows. A command without an enabler is
// always enabled and keeps its text and check mark.
struct CommandAppearance {
  bool HasEnabler = false;
  bool Enabled = true;
  bool SetsCheck = false;
  bool Checked = false;
  std::string Text;     // empty: the stored text stays
  bool Visible = true;  // false: the item is not shown (a place of a list that is not filled)
};

// "&1 /home/me/turned.vxn": the menu text of a recent file's place (0 the newest), its number
// the mnemonic; an '&' of the name is shown as itself.
std::string RecentFileText(std::size_t place, const std::string& name);

CommandAppearance EnableCommand(int id, const EnablerState& state);

}  // namespace vexalon
