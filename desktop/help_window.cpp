// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/help_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/command_ids.h"

namespace vexalon {

namespace {

const char kPageFolder[] = "qrc:/help/";
const char kContentsPage[] = "index.html";

// Beside a dialog the help window may be this narrow (frame included), no narrower.
constexpr int kNarrowestHelp = 400;

// Help contexts are the ids of the commands whose dialogs ask for them.
struct HelpContext {
  int Context;
  const char* Page;
};
constexpr HelpContext kHelpContexts[] = {
    {kColorEditorHelpContext, "color_editor.html"},
    {kInitValuesHelpContext, "init_values.html"},
    {kMeshExportHelpContext, "mesh_export.html"},
    {kLightingHelpContext, "lighting.html"},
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

void HelpWindow::ShowPage(const QUrl& page, const QWidget* beside) {
  if (browser_->source() != page) browser_->setSource(page);
  if (!isVisible()) Place(beside);
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
}

void HelpWindow::Place(const QWidget* beside) {
  const QScreen* screen = beside ? beside->screen() : this->screen();
  if (!screen) return;
  // Before its first showing the frame is not known: a title bar's allowance.
  QMargins frame(0, 0, 0, 0);
  if (testAttribute(Qt::WA_WState_Created) && frameGeometry() != geometry()) {
    frame = QMargins(geometry().left() - frameGeometry().left(),
                     geometry().top() - frameGeometry().top(),
                     frameGeometry().right() - geometry().right(),
                     frameGeometry().bottom() - geometry().bottom());
  } else {
    frame = QMargins(4, 32, 4, 4);
  }
  const QRect place =
      HelpWindowPlace(QSize(640, 560).grownBy(frame), beside ? beside->frameGeometry() : QRect(),
                      screen->availableGeometry());
  resize(place.size().shrunkBy(frame));
  move(place.topLeft());  // a top-level's position is its frame's
}

QRect HelpWindowPlace(const QSize& wanted, const QRect& beside, const QRect& available) {
  QSize size = wanted.boundedTo(available.size());
  const auto clamp = [](int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
  };
  if (beside.isEmpty()) {
    return {available.left() + (available.width() - size.width()) / 2,
            available.top() + (available.height() - size.height()) / 2, size.width(),
            size.height()};
  }
  const int roomRight = available.left() + available.width() - (beside.left() + beside.width());
  const int roomLeft = beside.left() - available.left();
  // Too little room on either side for the whole width: narrower, on the
  // roomier side, as long as the pages stay readable; else over the dialog.
  if (size.width() > roomRight && size.width() > roomLeft) {
    size.setWidth(std::max({roomRight, roomLeft, std::min(size.width(), kNarrowestHelp)}));
  }
  int x;
  if (size.width() <= roomRight) {
    x = beside.left() + beside.width();
  } else if (size.width() <= roomLeft) {
    x = beside.left() - size.width();
  } else {
    x = roomRight >= roomLeft ? available.left() + available.width() - size.width()
                              : available.left();
  }
  const int rightmost = available.left() + available.width() - size.width();
  const int lowest = available.top() + available.height() - size.height();
  return {clamp(x, available.left(), rightmost), clamp(beside.top(), available.top(), lowest),
          size.width(), size.height()};
}

HelpWindow* ExistingHelpWindow() {
  return TheHelpWindow().data();
}

void ShowHelpContents() {
  HelpWindowMadeOnDemand().ShowPage(HelpContentsPage());
}

void ShowHelpContext(int context, const QWidget* beside) {
  HelpWindowMadeOnDemand().ShowPage(HelpPageForContext(context), beside);
}

}  // namespace vexalon
