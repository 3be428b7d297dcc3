// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/menu_resource.h"

namespace vexalon {

namespace {

using K = MenuEntryKind;

// clang-format off
const MenuEntry kMenu100[] = {
    {K::Popup, 0, "&System"},
      {K::Item, 2000, "E&dit Palette"},
      {K::Item, 2002, "L&oad Palette"},
      {K::Item, 2004, "S&ave Palette"},
      {K::Separator, 0, ""},
      {K::Item, 2008, "&Init Values"},
      {K::Item, 2028, "&Load Values"},
      {K::Item, 2026, "&Save Values"},
      {K::Item, 2300, "Save &Picture..."},
      {K::Separator, 0, ""},
      {K::Item, 24310, "E&xit\tAlt+F4"},
      // Additions: the parameter files opened or saved last (their texts come from the list),
      // and the examples installed with the program.
      {K::Separator, 0, ""},
      {K::Popup, 0, "Recent &Files"},
        {K::Item, 2330, ""},
        {K::Item, 2332, ""},
        {K::Item, 2334, ""},
        {K::Item, 2336, ""},
        {K::Item, 2338, ""},
        {K::Item, 2340, ""},
        {K::Item, 2342, ""},
        {K::Item, 2344, ""},
        {K::Item, 2346, ""},
        {K::Item, 2348, ""},
      {K::End, 0, ""},
      {K::Popup, 0, "&Examples"},
        {K::Item, 2370, "&Turned view", "turned.vxn"},
        {K::Item, 2372, "&Fourth coordinate", "fourth-coordinate.vxn"},
        {K::Item, 2374, "&Zoomed detail", "zoomed-detail.vxn"},
        {K::Item, 2376, "&Animation keys...", "animation/"},
        {K::Item, 2378, "&Lit object", "lit.vxn"},
      {K::End, 0, ""},
    {K::End, 0, ""},
    {K::Popup, 0, "&Edit"},
      {K::Item, 2006, "C&opy to Clipboard"},
      // Additions: undo and redo of parameter changes.
      {K::Separator, 0, ""},
      {K::Item, 2310, "&Undo\tCtrl+Z"},
      {K::Item, 2312, "&Redo\tCtrl+Shift+Z"},
    {K::End, 0, ""},
    {K::Popup, 0, "&Vexalon"},
      {K::Item, 2010, "&Use Edge-Trace algorithm"},
      {K::Popup, 0, "&Minimum subdivision"},
        {K::Item, 2014, "1"},
        {K::Item, 2016, "2"},
        {K::Item, 2018, "3"},
        {K::Item, 2020, "4"},
        {K::Item, 2022, "5"},
      {K::End, 0, ""},
      {K::Separator, 0, ""},
      {K::Item, 2024, "&Calculate Fractal"},
      // Additions: the window's keyframes and the Animation dialog.
      {K::Separator, 0, ""},
      {K::Item, 2320, "Add &Keyframe\tCtrl+K"},
      {K::Item, 2322, "&Animation..."},
      // Addition: the mesh of the set in the view box, for 3-D printers and 3-D programs.
      {K::Separator, 0, ""},
      {K::Item, 2460, "E&xport Mesh..."},
      // Additions: the lit renderer and its settings.
      {K::Separator, 0, ""},
      {K::Item, 2420, "&Lit Renderer\tCtrl+L"},
      {K::Item, 2422, "Li&ghting...\tCtrl+Shift+L"},
    {K::End, 0, ""},
    {K::Popup, 0, "&PixelSize"},
      {K::Popup, 0, "&Horizontal"},
        {K::Item, 2032, "1"},
        {K::Item, 2034, "2"},
        {K::Item, 2036, "3"},
        {K::Item, 2038, "4"},
        {K::Item, 2040, "5"},
        {K::Item, 2042, "8"},
        {K::Item, 2044, "12"},
        {K::Item, 2046, "16"},
        {K::Item, 2048, "32"},
      {K::End, 0, ""},
      {K::Popup, 0, "&Vertical"},
        {K::Item, 2052, "1"},
        {K::Item, 2054, "2"},
        {K::Item, 2056, "3"},
        {K::Item, 2058, "4"},
        {K::Item, 2060, "5"},
        {K::Item, 2062, "8"},
        {K::Item, 2064, "12"},
        {K::Item, 2066, "16"},
        {K::Item, 2068, "32"},
      {K::End, 0, ""},
      // Addition: smooth pictures, N x N samples per pixel.
      {K::Separator, 0, ""},
      {K::Popup, 0, "&Smoothing"},
        {K::RadioItem, 2352, "&Off"},
        {K::RadioItem, 2354, "&2 x 2"},
        {K::RadioItem, 2356, "&3 x 3"},
        {K::RadioItem, 2358, "&4 x 4"},
      {K::End, 0, ""},
    {K::End, 0, ""},
    {K::Popup, 0, "&ImageSize"},
      {K::Item, 2101, "320 * 200"},
      {K::Item, 2103, "320 * 240"},
      {K::Item, 2105, "320 * 256"},
      {K::Item, 2107, "640 * 400"},
      {K::Item, 2109, "640 * 480"},
      {K::Item, 2111, "640 * 512"},
      {K::Item, 2113, "800 * 600"},
      {K::Item, 2115, "1024 * 768"},
      {K::Item, 2117, "Window ()"},
      {K::Item, 2119, "Custom..."},
      // Additions: screen sizes.
      {K::Item, 2361, "1280 * 720"},
      {K::Item, 2363, "1920 * 1080"},
      {K::Item, 2365, "3840 * 2160"},
    {K::End, 0, ""},
    // Group boundaries of the menu bar: three empty groups, then Help.
    {K::Separator, 0, ""},
    {K::Separator, 0, ""},
    {K::Separator, 0, ""},
    {K::Separator, 0, ""},
    {K::Popup, 0, "&Help"},
      {K::Item, 1003, "&Help"},
    {K::End, 0, ""},
    // Addition: how large the picture shows on the screen, never what it is.
    {K::Popup, 0, "&Display"},
      {K::RadioItem, 2392, "&Fit to Window\tCtrl+9"},
      {K::RadioItem, 2394, "&25 %"},
      {K::RadioItem, 2396, "&50 %"},
      {K::RadioItem, 2398, "&100 %\tCtrl+0"},
      {K::RadioItem, 2400, "20&0 %"},
      {K::RadioItem, 2402, "&400 %"},
      {K::Separator, 0, ""},
      {K::Item, 2404, "&Larger\tCtrl++"},
      {K::Item, 2406, "&Smaller\tCtrl+-"},
    {K::End, 0, ""},
};
// clang-format on

}  // namespace

const MenuResource kMainMenuResource = {100, kMenu100, sizeof kMenu100 / sizeof kMenu100[0]};

const MenuEntry* FindMenuItem(const MenuResource& menu, int id) {
  for (std::size_t n = 0; n < menu.Count; ++n) {
    const MenuEntry& entry = menu.Entries[n];
    const bool item = entry.Kind == MenuEntryKind::Item || entry.Kind == MenuEntryKind::RadioItem;
    if (item && entry.Id == id) return &entry;
  }
  return nullptr;
}

}  // namespace vexalon
