// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogkit/dialog_builder.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

namespace vexalon {

namespace {

// units * base / divisor, rounded to the nearest integer with halves away from
// zero, as the dialog manager's MulDiv does.
int ScaleRounded(int units, int base, int divisor) {
  const long long product = static_cast<long long>(units) * base;
  const long long half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

// True when the text marks a mnemonic: an '&' that is not the first of "&&".
bool HasMnemonic(const QString& text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return true;
    ++i;
  }
  return false;
}

QLabel* MakeLabel(QDialog& dialog, const QString& text, Qt::Alignment horizontal) {
  auto* label = new QLabel(&dialog);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  // Static text starts at the top of its box, as in the templates' layout.
  label->setAlignment(horizontal | Qt::AlignTop);
  return label;
}

QWidget* MakeControl(QDialog& dialog, const ControlTemplate& c) {
  const QString text = QString::fromUtf8(c.Text);
  switch (c.Kind) {
    case ControlKind::LeftText:
      return MakeLabel(dialog, text, Qt::AlignLeft);
    case ControlKind::RightText:
      return MakeLabel(dialog, text, Qt::AlignRight);
    case ControlKind::CentredText:
      return MakeLabel(dialog, text, Qt::AlignHCenter);
    case ControlKind::BlackFrame: {
      auto* frame = new QFrame(&dialog);
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      frame->setLineWidth(1);
      QPalette palette = frame->palette();
      palette.setColor(QPalette::WindowText, Qt::black);
      frame->setPalette(palette);
      return frame;
    }
    case ControlKind::GroupBox: {
      auto* box = new QGroupBox(text, &dialog);
      box->setFocusPolicy(Qt::NoFocus);
      return box;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(&dialog);
      edit->setFrame((c.Style & kBorder) != 0);
      return edit;
    }
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
      auto* button = new QPushButton(text, &dialog);
      // A focused button takes Enter, as a dialog's buttons do.
      button->setAutoDefault(true);
      button->setDefault(c.Kind == ControlKind::DefaultPushButton);
      return button;
    }
  }
  return nullptr;
}

bool TakesFocus(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::PushButton ||
         kind == ControlKind::DefaultPushButton;
}

// The origin that dialog positions count from: the parent's client area, which
// for a main window is the area below its menu bar.
QPoint ClientOrigin(const QWidget* parent) {
  if (parent == nullptr) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().topLeft() : QPoint(0, 0);
  }
  const QWidget* client = parent;
  if (const auto* window = qobject_cast<const QMainWindow*>(parent)) {
    if (window->centralWidget() != nullptr) client = window->centralWidget();
  }
  return client->mapToGlobal(QPoint(0, 0));
}

// Moves the rectangle into the screen's free area where it would stick out.
QRect KeptOnScreen(QRect rect, const QWidget* parent) {
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return rect;
  const QRect free = screen->availableGeometry();
  if (rect.right() > free.right()) rect.moveRight(free.right());
  if (rect.bottom() > free.bottom()) rect.moveBottom(free.bottom());
  if (rect.left() < free.left()) rect.moveLeft(free.left());
  if (rect.top() < free.top()) rect.moveTop(free.top());
  return rect;
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int advance = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(advance + 26) / 52, metrics.height()};
}

QFont DialogFont(const DialogTemplate& dialog) {
  const QString family = QString::fromUtf8(dialog.FontName);
  QFont font;
  if (QFontDatabase::hasFamily(family)) {
    font = QFont(family);
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPointSize(dialog.PointSize);
  return font;
}

int DialogXToPixels(int units, const DialogBaseUnits& base) {
  return ScaleRounded(units, base.CharWidth, 4);
}

int DialogYToPixels(int units, const DialogBaseUnits& base) {
  return ScaleRounded(units, base.CharHeight, 8);
}

QRect DialogUnitsToPixels(const DialogBaseUnits& base, int x, int y, int width, int height) {
  return QRect(DialogXToPixels(x, base), DialogYToPixels(y, base), DialogXToPixels(width, base),
               DialogYToPixels(height, base));
}

QWidget* BuiltDialog::Control(int id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : found->second;
}

QLineEdit* BuiltDialog::Edit(int id) const {
  return qobject_cast<QLineEdit*>(Control(id));
}

QPushButton* BuiltDialog::Button(int id) const {
  return qobject_cast<QPushButton*>(Control(id));
}

QLabel* BuiltDialog::Label(int id) const {
  return qobject_cast<QLabel*>(Control(id));
}

BuiltDialog BuildDialog(QDialog& dialog, const DialogTemplate& t) {
  BuiltDialog built;
  dialog.setWindowTitle(QString::fromUtf8(t.Caption));
  dialog.setFont(DialogFont(t));
  built.base_ = BaseUnitsOf(dialog.font());
  const DialogBaseUnits& base = built.base_;

  std::vector<QWidget*> tabStops;
  QLabel* labelWanting = nullptr;  // a label with a mnemonic, waiting for its field
  for (std::size_t n = 0; n < t.ControlCount; ++n) {
    const ControlTemplate& c = t.Controls[n];
    QWidget* widget = MakeControl(dialog, c);
    widget->setGeometry(DialogUnitsToPixels(base, c.X, c.Y, c.Width, c.Height));
    if (TakesFocus(c.Kind)) {
      // Clicking still focuses a control that Tab passes over.
      widget->setFocusPolicy((c.Style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    if (c.Style & kTabStop) {
      tabStops.push_back(widget);
      if (labelWanting != nullptr) labelWanting->setBuddy(widget);
      labelWanting = nullptr;
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label && HasMnemonic(label->text())) {
      labelWanting = label;
    }
    // Explicitly hidden, so that showing the dialog does not show it; the
    // rectangle stays where the template puts it.
    if (c.Style & kHidden) widget->hide();
    if (auto* button = qobject_cast<QPushButton*>(widget); button && c.Id == kIdCancel) {
      QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
    }
    if (c.Id != -1) {
      widget->setObjectName(QStringLiteral("control%1").arg(c.Id));
      built.byId_[c.Id] = widget;
    }
    built.controls_.push_back(widget);
  }

  for (std::size_t n = 1; n < tabStops.size(); ++n) {
    QWidget::setTabOrder(tabStops[n - 1], tabStops[n]);
  }
  if (!tabStops.empty()) tabStops.front()->setFocus();

  const QSize size(DialogXToPixels(t.Width, base), DialogYToPixels(t.Height, base));
  dialog.setFixedSize(size);
  const QPoint offset(DialogXToPixels(t.X, base), DialogYToPixels(t.Y, base));
  const QWidget* parent = dialog.parentWidget();
  dialog.setGeometry(KeptOnScreen(QRect(ClientOrigin(parent) + offset, size), parent));
  return built;
}

}  // namespace vexalon
