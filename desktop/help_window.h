// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace vexalon {

// The help pages compiled into the program.
QUrl HelpContentsPage();
// The page of a help context: the colour editor (2000), the initial values
// (2008); the contents for any other context.
QUrl HelpPageForContext(int context);

// A window that shows the help pages, with links between them. It never
// blocks the program, and it does not keep the program running once the main
// window has closed.
class HelpWindow : public QWidget {
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Shows the page and brings the window to the front. A window not yet on
  // the screen opens inside the screen's free area, beside `beside` (a dialog
  // that asked for help) where there is room.
  void ShowPage(const QUrl& page, const QWidget* beside = nullptr);

  QTextBrowser& Browser() const { return *browser_; }

 private:
  void Place(const QWidget* beside);

  QTextBrowser* browser_;
};

// The program's one help window; null until help is first asked for.
HelpWindow* ExistingHelpWindow();

// Where a help window of size `wanted` (frame included) opens inside the free
// area `available`: right of `beside`, else left of it, level with its top;
// where neither side has room, narrower on the roomier side (down to 400
// pixels), else over it at the screen's edge. No larger than the free area.
// An empty `beside` centres it.
QRect HelpWindowPlace(const QSize& wanted, const QRect& beside, const QRect& available);

// Open the help window (made on first use) at the contents or at a context,
// the latter beside the dialog whose Help button asked for it. Dialogs with a
// Help button run window-modal, so that the help window stays usable.
void ShowHelpContents();
void ShowHelpContext(int context, const QWidget* beside = nullptr);

}  // namespace vexalon
