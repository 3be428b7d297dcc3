// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vexalon {

// Command ids of menu 100.
enum CommandId : int {
  kCmHelp = 1003,
  kCmEditPalette = 2000,
  kCmLoadPalette = 2002,
  kCmSavePalette = 2004,
  kCmCopyToClipboard = 2006,
  kCmInitValues = 2008,
  kCmEdgeTrace = 2010,
  kMinSubdivisionPopup = 2013,  // a popup is addressed by its first item's id minus one
  kCmMinSubdivision1 = 2014,    // 2014, 2016, ... 2022 set 1 to 5
  kCmMinSubdivision5 = 2022,
  kCmCalculate = 2024,
  kCmSaveValues = 2026,
  kCmLoadValues = 2028,
  kHorizontalPopup = 2031,
  kCmHorizontalFirst = 2032,  // 2032, 2034, ... 2048
  kCmHorizontalLast = 2048,
  kVerticalPopup = 2051,
  kCmVerticalFirst = 2052,  // 2052, 2054, ... 2068
  kCmVerticalLast = 2068,
  kCmImageSizeFirst = 2101,  // 2101, 2103, ... 2115: fixed sizes
  kCmImageSizeLast = 2115,
  kCmWindowImageSize = 2117,
  kCmCustomImageSize = 2119,
  kCmExit = 24310,

  // Commands added to the menu, apart from the ids above.
  kCmSavePicture = 2300,
  kCmUndo = 2310,  // the parameter history
  kCmRedo = 2312,
  kCmAddKeyframe = 2320,  // the keyframes of an animation
  kCmAnimation = 2322,
  kSmoothingPopup = 2351,  // the PixelSize menu's smoothing: 2352 Off, 2354 2 x 2, ... 2358
  kCmSmoothingOff = 2352,
  kCmSmoothingLast = 2358,
  kRecentFilesPopup = 2329,  // System > Recent Files: 2330, 2332, ... 2348, the newest first
  kCmRecentFileFirst = 2330,
  kCmRecentFileLast = 2348,
  kExamplesPopup = 2369,  // System > Examples: 2370, 2372, ... 2388
  kCmExampleFirst = 2370,
  kCmExampleLast = 2388,
  kDisplayPopup = 2391,  // the Display menu: the scales 2392 (fit) ... 2402, then 2404, 2406
  kCmDisplayScaleFirst = 2392,
  kCmDisplayScaleLast = 2402,
  kCmLargerScale = 2404,
  kCmSmallerScale = 2406,
  kCmExportMesh = 2460,   // Vexalon > Export Mesh...
  kCmLitRenderer = 2420,  // Vexalon: the lit renderer on or off, and its Lighting dialog
  kCmLighting = 2422,
};

// The display scales of the Display menu's items, in percent, in menu order; 0 fits the picture
// into the window.
constexpr int kDisplayScales[] = {0, 25, 50, 100, 200, 400};
constexpr int DisplayScaleCommand(int percent) {
  for (int n = 0; n < int(sizeof kDisplayScales / sizeof kDisplayScales[0]); ++n) {
    if (kDisplayScales[n] == percent) return kCmDisplayScaleFirst + 2 * n;
  }
  return 0;
}

// The places of the Recent Files popup.
constexpr int kRecentFileCount = (kCmRecentFileLast - kCmRecentFileFirst) / 2 + 1;

// The samples per side of an output pixel of the Smoothing items, in menu order.
constexpr int kSmoothingFactors[4] = {1, 2, 3, 4};

// The block sizes of the PixelSize popups, in menu order.
constexpr int kBlockSizes[9] = {1, 2, 3, 4, 5, 8, 12, 16, 32};

struct FixedImageSize {
  int Command, Width, Height;
};
// The ImageSize menu's fixed sizes: the first eight, then the added screen sizes.
constexpr FixedImageSize kFixedImageSizes[] = {
    {2101, 320, 200},  {2103, 320, 240},   {2105, 320, 256},   {2107, 640, 400},
    {2109, 640, 480},  {2111, 640, 512},   {2113, 800, 600},   {2115, 1024, 768},
    {2361, 1280, 720}, {2363, 1920, 1080}, {2365, 3840, 2160},
};
constexpr bool IsFixedImageSizeCommand(int id) {
  for (const FixedImageSize& size : kFixedImageSizes) {
    if (size.Command == id) return true;
  }
  return false;
}

// The items of the numbered popups, by the value they set.
constexpr int MinSubdivisionCommand(int value) {
  return kCmMinSubdivision1 + 2 * (value - 1);
}
constexpr int BlockSizePosition(int size) {
  int position = 0;
  while (position < 8 && kBlockSizes[position] != size) ++position;
  return position;
}
constexpr int HorizontalBlockCommand(int size) {
  return kCmHorizontalFirst + 2 * BlockSizePosition(size);
}
constexpr int VerticalBlockCommand(int size) {
  return kCmVerticalFirst + 2 * BlockSizePosition(size);
}
constexpr int SmoothingCommand(int samples) {
  return kCmSmoothingOff + 2 * (samples - 1);
}
constexpr int FixedImageSizeCommand(int width, int height) {
  for (const FixedImageSize& size : kFixedImageSizes) {
    if (size.Width == width && size.Height == height) return size.Command;
  }
  return 0;
}

// Help contexts: the ids of the commands whose dialogs open them.
constexpr int kColorEditorHelpContext = 2000;
constexpr int kInitValuesHelpContext = 2008;
constexpr int kMeshExportHelpContext = kCmExportMesh;
constexpr int kLightingHelpContext = kCmLighting;

}  // namespace vexalon
