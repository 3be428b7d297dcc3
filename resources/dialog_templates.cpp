// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/dialog_template.h"

namespace vexalon {

namespace {

using K = ControlKind;

// Shorthands for the usual control styles.
constexpr uint32_t kLabel = kGroup;
constexpr uint32_t kEditStyle = kBorder | kTabStop;
constexpr uint32_t kScrollingEdit = kBorder | kTabStop | kAutoHScroll;
constexpr uint32_t kButton = kTabStop;
constexpr uint32_t kPickerArea = kHidden;

// clang-format off

// 4001: the initial values. Edits appear in the order of the transfer record,
// which is also the tab order; the Help button is reached by mouse only.
const ControlTemplate kInitialValues[] = {
  //  kind                    id    text                     x    y    w    h   style
  {K::GroupBox,              -1, "Space to Calculate",      4,   4,  96,  70, kNoStyle},
  {K::CentredText,           -1, "Min.",                   30,  16,  18,   8, kLabel},
  {K::CentredText,           -1, "Max.",                   69,  16,  18,   8, kLabel},
  {K::RightText,             -1, "X",                      10,  27,   8,   8, kLabel},
  {K::RightText,             -1, "Y",                      10,  41,   8,   8, kLabel},
  {K::RightText,             -1, "Z",                      10,  55,   8,   8, kLabel},
  {K::Edit,                3001, "",                       21,  25,  36,  12, kScrollingEdit},
  {K::Edit,                3002, "",                       60,  25,  36,  12, kScrollingEdit},
  {K::Edit,                3005, "",                       21,  39,  36,  12, kScrollingEdit},
  {K::Edit,                3006, "",                       60,  39,  36,  12, kScrollingEdit},
  {K::Edit,                3009, "",                       21,  53,  36,  12, kScrollingEdit},
  {K::Edit,                3010, "",                       60,  53,  36,  12, kScrollingEdit},

  {K::GroupBox,              -1, "LightPoint",            106,   4,  64,  70, kNoStyle},
  {K::RightText,             -1, "X",                     112,  27,   8,   8, kLabel},
  {K::RightText,             -1, "Y",                     112,  41,   8,   8, kLabel},
  {K::RightText,             -1, "Z",                     112,  55,   8,   8, kLabel},
  {K::Edit,                3011, "",                      123,  25,  36,  12, kScrollingEdit},
  {K::Edit,                3012, "",                      123,  39,  36,  12, kScrollingEdit},
  {K::Edit,                3013, "",                      123,  53,  36,  12, kScrollingEdit},

  {K::GroupBox,              -1, "Rotation (in degrees)", 176,   4, 112,  70, kNoStyle},
  {K::RightText,             -1, "X",                     182,  27,   8,   8, kLabel},
  {K::RightText,             -1, "Y",                     182,  41,   8,   8, kLabel},
  {K::RightText,             -1, "Z",                     182,  55,   8,   8, kLabel},
  {K::Edit,                3014, "",                      193,  25,  88,  12, kScrollingEdit},
  {K::Edit,                3015, "",                      193,  39,  88,  12, kScrollingEdit},
  {K::Edit,                3016, "",                      193,  53,  88,  12, kScrollingEdit},

  {K::GroupBox,              -1, "Constant values",         4,  82, 230,  72, kNoStyle},
  {K::RightText,             -1, "#1",                      6,  96,  12,   8, kLabel},
  {K::RightText,             -1, "#2",                      6, 110,  12,   8, kLabel},
  {K::RightText,             -1, "#3",                      6, 124,  12,   8, kLabel},
  {K::RightText,             -1, "#4",                      6, 138,  12,   8, kLabel},
  {K::Edit,                3017, "",                       21,  94,  88,  12, kScrollingEdit},
  {K::Edit,                3018, "",                       21, 108,  88,  12, kScrollingEdit},
  {K::Edit,                3019, "",                       21, 122,  88,  12, kScrollingEdit},
  {K::Edit,                3020, "",                       21, 136,  88,  12, kScrollingEdit},

  // The constant picker: the dialog draws the map into 7003 and the preview
  // into 7001; the two frames themselves are never shown.
  {K::BlackFrame,          7003, "",                      132,  94,  40,  40, kPickerArea},
  {K::CentredText,           -1, "->",                    176, 110,  10,   8, kLabel},
  {K::BlackFrame,          7001, "",                      190,  94,  40,  40, kPickerArea},
  {K::RightText,             -1, "Real :",                148, 136,  22,   8, kLabel},
  {K::LeftText,            7007, "",                      172, 136,  58,   8, kLabel},
  {K::RightText,             -1, "Imaginary :",           134, 144,  36,   8, kLabel},
  {K::LeftText,            7005, "",                      172, 144,  58,   8, kLabel},

  {K::RightText,             -1, "Max. Iterations",       238,  96,  51,   8, kLabel},
  {K::RightText,             -1, "4th Dim.",              257, 110,  32,   8, kLabel},
  {K::RightText,             -1, "Steps",                 263, 124,  26,   8, kLabel},
  {K::RightText,             -1, "FineTune",              253, 138,  36,   8, kLabel},
  {K::Edit,                3021, "",                      292,  94,  50,  12, kScrollingEdit},
  {K::Edit,                3022, "",                      292, 108,  50,  12, kScrollingEdit},
  {K::Edit,                3023, "",                      292, 122,  50,  12, kScrollingEdit},
  {K::Edit,                3024, "",                      292, 136,  50,  12, kScrollingEdit},

  {K::DefaultPushButton,      1, "OK",                    292,  12,  50,  14, kButton},
  {K::PushButton,             2, "Cancel",                292,  34,  50,  14, kButton},
  {K::PushButton,          1007, "Help",                  292,  56,  50,  14, kNoStyle},
};

// 4002: the colour editor. Tab walks each column red, green, blue from From to
// Shadow, then to OK and Cancel.
const ControlTemplate kColorEditor[] = {
  //  kind                    id    text                     x    y    w    h   style
  {K::RightText,             -1, "Red",                     9,  17,  16,   8, kLabel},
  {K::RightText,             -1, "Green",                   4,  32,  21,   8, kLabel},
  {K::RightText,             -1, "Blue",                    8,  47,  17,   8, kLabel},
  {K::CentredText,           -1, "From..",                 30,   4,  21,   8, kLabel},
  {K::Edit,                5001, "",                       30,  15,  20,  12, kEditStyle},
  {K::Edit,                5002, "",                       30,  30,  20,  12, kEditStyle},
  {K::Edit,                5003, "",                       30,  45,  20,  12, kEditStyle},
  {K::CentredText,           -1, "..through..",            55,   4,  38,   8, kLabel},
  {K::Edit,                5004, "",                       64,  15,  20,  12, kEditStyle},
  {K::Edit,                5005, "",                       64,  30,  20,  12, kEditStyle},
  {K::Edit,                5006, "",                       64,  45,  20,  12, kEditStyle},
  {K::CentredText,           -1, "..to",                   99,   4,  14,   8, kLabel},
  {K::Edit,                5007, "",                       98,  15,  20,  12, kEditStyle},
  {K::Edit,                5008, "",                       98,  30,  20,  12, kEditStyle},
  {K::Edit,                5009, "",                       98,  45,  20,  12, kEditStyle},
  {K::CentredText,           -1, "Background",            138,   4,  44,   8, kLabel},
  {K::Edit,                5010, "",                      150,  15,  20,  12, kEditStyle},
  {K::Edit,                5011, "",                      150,  30,  20,  12, kEditStyle},
  {K::Edit,                5012, "",                      150,  45,  20,  12, kEditStyle},
  {K::CentredText,           -1, "Shadow",                196,   4,  32,   8, kLabel},
  {K::Edit,                5013, "",                      202,  15,  20,  12, kEditStyle},
  {K::Edit,                5014, "",                      202,  30,  20,  12, kEditStyle},
  {K::Edit,                5015, "",                      202,  45,  20,  12, kEditStyle},
  {K::DefaultPushButton,      1, "OK",                    242,  14,  50,  14, kButton},
  {K::PushButton,             2, "Cancel",                242,  36,  50,  14, kButton},
  {K::PushButton,          1005, "Help",                  242,  58,  50,  14, kNoStyle},
};

// 4003: the custom image size.
const ControlTemplate kImageSize[] = {
  //  kind                    id    text                     x    y    w    h   style
  {K::RightText,             -1, "&Width",                  2,  17,  23,   8, kLabel},
  {K::Edit,                6001, "",                       30,  15,  20,  12, kEditStyle},
  {K::RightText,             -1, "&Height",                 4,  32,  21,   8, kLabel},
  {K::Edit,                6003, "",                       30,  30,  20,  12, kEditStyle},
  {K::DefaultPushButton,      1, "OK",                     76,  10,  50,  14, kButton},
  {K::PushButton,             2, "Cancel",                 76,  32,  50,  14, kButton},
};

template <std::size_t N>
constexpr std::size_t CountOf(const ControlTemplate (&)[N]) { return N; }

const DialogTemplate kDialogs[] = {
  // id    caption                        font             pt   x   y    w    h   controls
  {4001, "Initial values for Vexalon",  "MS Sans Serif",  8,   4, 22, 347, 162, kInitialValues, CountOf(kInitialValues)},
  {4002, "Color-Editor",                "MS Sans Serif",  8,   9, 37, 299,  77, kColorEditor,   CountOf(kColorEditor)},
  {4003, "Give Image-Size, please..",   "MS Sans Serif",  8,   9, 37, 134,  57, kImageSize,     CountOf(kImageSize)},
};

// clang-format on

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& dialog : kDialogs) {
    if (dialog.Id == id) return &dialog;
  }
  return nullptr;
}

}  // namespace vexalon
