// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/help_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "shell/command_ids.h"

namespace vexalon {

namespace {

const char kPageFolder[] = "qrc:/help/";
const char kContentsPage[] = "index.html";

// Help contexts are the ids of the commands whose dialogs ask for them.
struct HelpContext {
  int Context;
  const char* Page;
};
constexpr HelpContext kHelpContexts[] = {
    {kColorEditorHelpContext, "color_editor.html"},
    {kInitValuesHelpContext, "init_values.html"},
};

QUrl PageUrl(const char* page) {
  return QUrl(QString::fromLatin1(kPageFolder) + QString::fromLatin1(page));
}

QPointer<HelpWindow>& TheHelpWindow() {
  static QPointer<HelpWindow> window;
  return window;
}

HelpWindow& HelpWindowMadeOnDemand() {
  QPointer<HelpWindow>& window = TheHelpWindow();
  if (window.isNull()) {
    window = new HelpWindow;
    // Closing the main window ends the program even while help is open.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window,
                     [] { delete TheHelpWindow().data(); });
  }
  return *window;
}

}  // namespace

QUrl HelpContentsPage() {
  return PageUrl(kContentsPage);
}

QUrl HelpPageForContext(int context) {
  for (const HelpContext& entry : kHelpContexts) {
    if (entry.Context == context) return PageUrl(entry.Page);
  }
  return HelpContentsPage();
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Vexalon Help"));
  setAttribute(Qt::WA_QuitOnClose, false);

  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(false);
  auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
  auto* back = new QPushButton(QStringLiteral("&Back"), this);
  auto* forward = new QPushButton(QStringLiteral("&Forward"), this);
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(contents, &QPushButton::clicked, this, [this] { ShowPage(HelpContentsPage()); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);
  resize(640, 560);
}

void HelpWindow::ShowPage(const QUrl& page) {
  if (browser_->source() != page) browser_->setSource(page);
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
}

HelpWindow* ExistingHelpWindow() {
  return TheHelpWindow().data();
}

void ShowHelpContents() {
  HelpWindowMadeOnDemand().ShowPage(HelpContentsPage());
}

void ShowHelpContext(int context) {
  HelpWindowMadeOnDemand().ShowPage(HelpPageForContext(context));
}

}  // namespace vexalon
