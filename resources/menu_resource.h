// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace vexalon {

// A menu as its resource script lists it: popups open with Popup and close with
// End; items carry their command id; `&` marks the mnemonic, `\t` starts the
// shortcut text. Radio items that follow each other in a popup are one set of
// choices, shown with radio marks.
enum class MenuEntryKind { Popup, Item, RadioItem, Separator, End };

struct MenuEntry {
  MenuEntryKind Kind;
  int Id;  // command id of an item; 0 otherwise
  const char* Text;
  // What an item opens, for the items that name a file: an example's file (or, ending in '/',
  // its keys folder) in the examples folder. Null for the others.
  const char* Data = nullptr;
};

struct MenuResource {
  int Id;
  const MenuEntry* Entries;
  std::size_t Count;
};

// Menu 100, the main window's menu bar.
extern const MenuResource kMainMenuResource;

// The entry of the item with this command id, or null.
const MenuEntry* FindMenuItem(const MenuResource& menu, int id);

}  // namespace vexalon
