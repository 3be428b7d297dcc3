// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <map>

#include "desktop/command_enablers.h"
#include "resources/menu_resource.h"

class QAction;
class QMenu;
class QMenuBar;

namespace vexalon {

// Builds a menu bar from a menu resource. Every item sends its command id;
// before a popup opens, the enablers set its items' check marks, enabling and
// texts.
class MenuBuilder {
 public:
  using CommandHandler = std::function<void(int id)>;
  using StateSource = std::function<EnablerState()>;

  MenuBuilder(QMenuBar& bar, const MenuResource& resource, CommandHandler onCommand,
              StateSource state);

  // The item or popup entry with this id (a popup entry inside a popup has the
  // id of its first item minus one); null when there is none.
  QAction* Action(int id) const;

  // Runs the enablers of one popup, as when it is about to open.
  void UpdatePopup(QMenu& popup) const;

  // Runs the enablers of every popup.
  void UpdateAll() const;

 private:
  void Apply(QAction& action, int id) const;

  StateSource state_;
  std::map<int, QAction*> actions_;
  std::map<QMenu*, bool> popups_;
};

// "E&xit\tAlt+F4" as a Qt action text: the mnemonic is the same; the text after
// the tab is shown as the shortcut hint only.
QString MenuText(const char* text);

}  // namespace vexalon
