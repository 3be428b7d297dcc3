// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/command_enablers.h"

#include <cstdio>

#include "desktop/command_ids.h"

namespace vexalon {

namespace {

// The value an item of a PixelSize popup stands for, or 0.
int BlockSizeOf(int id, int first, int last) {
  if (id < first || id > last || (id - first) % 2 != 0) return 0;
  return kBlockSizes[(id - first) / 2];
}

// The samples per side an item of the Smoothing popup stands for, or 0.
int SmoothingOf(int id) {
  if (id < kCmSmoothingOff || id > kCmSmoothingLast || (id - kCmSmoothingOff) % 2 != 0) return 0;
  return kSmoothingFactors[(id - kCmSmoothingOff) / 2];
}

bool IsImageSizeItem(int id) {
  return IsFixedImageSizeCommand(id) || id == kCmCustomImageSize;
}

// The place in the Recent Files popup of an item, or -1.
int RecentFilePlace(int id) {
  if (id < kCmRecentFileFirst || id > kCmRecentFileLast || (id - kCmRecentFileFirst) % 2 != 0) {
    return -1;
  }
  return (id - kCmRecentFileFirst) / 2;
}

CommandAppearance Enabled(bool enabled) {
  CommandAppearance a;
  a.HasEnabler = true;
  a.Enabled = enabled;
  return a;
}

CommandAppearance Checked(bool checked, bool enabled) {
  CommandAppearance a = Enabled(enabled);
  a.SetsCheck = true;
  a.Checked = checked;
  return a;
}

}  // namespace

std::string RecentFileText(std::size_t place, const std::string& name) {
  // 1 to 9, then 1&0 for the tenth: each place its own key.
  std::string text = place < 9 ? "&" + std::to_string(place + 1) : "1&0";
  text += ' ';
  for (char c : name) text += c == '&' ? std::string("&&") : std::string(1, c);
  return text;
}

CommandAppearance EnableCommand(int id, const EnablerState& s) {
  const bool idle = s.Calculating == 0;
  if (id == kCmCopyToClipboard || id == kCmSavePicture) return Enabled(idle);
  // The lit renderer traces every sample itself: the classic renderers' choices do not apply
  // to its pictures and are greyed while it is chosen, their settings kept.
  const bool classic = !s.Lit;
  if (id == kCmEdgeTrace) return Checked(s.EdgeTrace != 0, idle && classic);
  if (id == kMinSubdivisionPopup) return Enabled(s.EdgeTrace != 0 && idle && classic);
  if (id >= kCmMinSubdivision1 && id <= kCmMinSubdivision5 && id % 2 == 0) {
    return Checked(s.MinSubdivision == (id - kCmMinSubdivision1) / 2 + 1, true);
  }
  if (id == kCmCalculate) {
    CommandAppearance a = Enabled(true);
    a.Text = idle ? "Calculate Fractal" : "Stop calculation!";
    return a;
  }
  if (id == kHorizontalPopup || id == kVerticalPopup) {
    return Enabled(s.EdgeTrace == 0 && idle && classic);
  }
  if (id == kCmLitRenderer) return Checked(s.Lit, true);
  if (int value = BlockSizeOf(id, kCmHorizontalFirst, kCmHorizontalLast)) {
    return Checked(s.HorizontalResolution == value, true);
  }
  if (int value = BlockSizeOf(id, kCmVerticalFirst, kCmVerticalLast)) {
    return Checked(s.VerticalResolution == value, true);
  }
  // The samples are being drawn: their number stays until the run ends.
  if (id == kSmoothingPopup) return Enabled(idle);
  if (int value = SmoothingOf(id)) return Checked(s.Smoothing == value, true);
  if (IsImageSizeItem(id)) return Checked(s.ImageSizeCmd == id, idle);
  if (id == kCmWindowImageSize) {
    CommandAppearance a = Checked(s.ImageSizeCmd == kCmWindowImageSize, idle);
    char text[30];
    std::snprintf(text, sizeof text, "WindowSize (%u * %u)", unsigned(s.ClientWidth),
                  unsigned(s.ClientHeight));
    a.Text = text;
    return a;
  }
  if (id >= kCmDisplayScaleFirst && id <= kCmDisplayScaleLast && id % 2 == 0) {
    return Checked(kDisplayScales[(id - kCmDisplayScaleFirst) / 2] == s.DisplayScale, true);
  }
  if (id == kRecentFilesPopup) return Enabled(!s.RecentFiles.empty());
  if (const int place = RecentFilePlace(id); place >= 0) {
    CommandAppearance a = Enabled(true);
    a.Visible = std::size_t(place) < s.RecentFiles.size();
    // A hidden place keeps a text of its own, so that no empty item is ever shown.
    a.Text = RecentFileText(std::size_t(place),
                            a.Visible ? s.RecentFiles[std::size_t(place)] : std::string("-"));
    return a;
  }
  if (id == kCmUndo) return Enabled(s.CanUndo);
  if (id == kCmRedo) return Enabled(s.CanRedo);
  return {};
}

}  // namespace vexalon
