// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

  // Shows the page and brings the window to the front.
  void ShowPage(const QUrl& page);

  QTextBrowser& Browser() const { return *browser_; }

 private:
  QTextBrowser* browser_;
};

// The program's one help window; null until help is first asked for.
HelpWindow* ExistingHelpWindow();

// Open the help window (made on first use) at the contents or at a context.
void ShowHelpContents();
void ShowHelpContext(int context);

}  // namespace vexalon
