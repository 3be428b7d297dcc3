// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/menu_builder.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "desktop/menu_popup.h"

namespace vexalon {

QString MenuText(const char* text) {
  return QString::fromUtf8(text);
}

MenuBuilder::MenuBuilder(QMenuBar& bar, const MenuResource& resource, CommandHandler onCommand,
                         StateSource state)
    : state_(std::move(state)) {
  std::vector<QMenu*> open;  // the popups being filled, innermost last
  // A popup entry inside a popup waits for its first item to learn its id.
  QAction* unnamedPopupEntry = nullptr;
  QActionGroup* radioSet = nullptr;  // the set the radio items in a row join
  for (std::size_t n = 0; n < resource.Count; ++n) {
    const MenuEntry& entry = resource.Entries[n];
    if (entry.Kind != MenuEntryKind::RadioItem) radioSet = nullptr;
    switch (entry.Kind) {
      case MenuEntryKind::Popup: {
        QWidget* owner = open.empty() ? static_cast<QWidget*>(&bar) : open.back();
        QMenu* popup = new MenuPopup(MenuText(entry.Text), owner);
        if (open.empty()) {
          bar.addMenu(popup);
        } else {
          open.back()->addMenu(popup);
        }
        if (!open.empty()) unnamedPopupEntry = popup->menuAction();
        popups_[popup] = true;
        QObject::connect(popup, &QMenu::aboutToShow, popup, [this, popup] { UpdatePopup(*popup); });
        open.push_back(popup);
        break;
      }
      case MenuEntryKind::Item:
      case MenuEntryKind::RadioItem: {
        QAction* action = open.back()->addAction(MenuText(entry.Text));
        if (entry.Kind == MenuEntryKind::RadioItem) {
          if (!radioSet) radioSet = new QActionGroup(open.back());
          radioSet->addAction(action);
          action->setCheckable(true);
        }
        action->setData(entry.Id);
        const int id = entry.Id;
        QObject::connect(action, &QAction::triggered, action, [onCommand, id] { onCommand(id); });
        actions_[id] = action;
        if (unnamedPopupEntry) {
          unnamedPopupEntry->setData(id - 1);
          actions_[id - 1] = unnamedPopupEntry;
          unnamedPopupEntry = nullptr;
        }
        break;
      }
      case MenuEntryKind::Separator:
        if (open.empty()) {
          bar.addSeparator();
        } else {
          open.back()->addSeparator();
        }
        break;
      case MenuEntryKind::End:
        open.pop_back();
        break;
    }
  }
}

QAction* MenuBuilder::Action(int id) const {
  auto found = actions_.find(id);
  return found == actions_.end() ? nullptr : found->second;
}

void MenuBuilder::Apply(QAction& action, int id) const {
  const CommandAppearance look = EnableCommand(id, state_());
  if (!look.HasEnabler) return;
  if (!look.Text.empty()) action.setText(QString::fromStdString(look.Text));
  if (look.SetsCheck) {
    action.setCheckable(true);
    action.setChecked(look.Checked);
  }
  action.setEnabled(look.Enabled);
  action.setVisible(look.Visible);
}

void MenuBuilder::UpdatePopup(QMenu& popup) const {
  for (QAction* action : popup.actions()) {
    bool ok = false;
    const int id = action->data().toInt(&ok);
    if (ok && id != 0) Apply(*action, id);
  }
}

void MenuBuilder::UpdateAll() const {
  for (const auto& popup : popups_) UpdatePopup(*popup.first);
}

}  // namespace vexalon
