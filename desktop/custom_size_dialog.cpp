// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/custom_size_dialog.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "dialogkit/character_filter.h"

namespace vexalon {

namespace {

constexpr int kTemplateId = 4003;
constexpr int kWidthEdit = 6001;
constexpr int kHeightEdit = 6003;
constexpr int kFieldLength = 5;  // a slot of six characters with its terminator
constexpr unsigned kLargestSize = 65535;

}  // namespace

CustomSizeDialog::CustomSizeDialog(QWidget* parent, ImageSizePair* pair)
    : QDialog(parent), pair_(pair) {
  Build();
}

CustomSizeDialog::CustomSizeDialog(QWidget* parent, uint16_t width, uint16_t height)
    : QDialog(parent), own_{width, height}, pair_(&own_) {
  Build();
}

void CustomSizeDialog::Build() {
  controls_ = BuildDialog(*this, *FindDialogTemplate(kTemplateId));
  FitCaption();
  const auto setUp = [this](int id, uint16_t value) {
    QLineEdit& edit = *controls_.Edit(id);
    edit.setMaxLength(kFieldLength);
    edit.setValidator(new CharacterFilter(kDigitCharacters, &edit));
    edit.setText(QString::number(value));
  };
  setUp(kWidthEdit, pair_->Width);
  setUp(kHeightEdit, pair_->Height);
  connect(controls_.Button(kIdOk), &QPushButton::clicked, this, &CustomSizeDialog::CmOk);
  ShowMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
}

int CaptionRoom(const QString& caption) {
  // The window manager writes the caption in its title font, often bold, between its icon and
  // its three buttons, each about a line high.
  QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  title.setBold(true);
  const QFontMetrics metrics(title);
  return metrics.horizontalAdvance(caption) + 8 * metrics.height();
}

void CustomSizeDialog::FitCaption() {
  // The template's controls stay where they are; the dialog only grows to the right.
  const int width = std::max(this->width(), CaptionRoom(windowTitle()));
  setFixedSize(width, height());
}

QLineEdit& CustomSizeDialog::WidthEdit() const {
  return *controls_.Edit(kWidthEdit);
}

QLineEdit& CustomSizeDialog::HeightEdit() const {
  return *controls_.Edit(kHeightEdit);
}

void CustomSizeDialog::CmOk() {
  ImageSizePair size = *pair_;
  if (!ReadField(WidthEdit(), QStringLiteral("width"), size.Width)) return;
  if (!ReadField(HeightEdit(), QStringLiteral("height"), size.Height)) return;
  if (size.Width == 0) size.Width = 1;
  if (size.Height == 0) size.Height = 1;
  *pair_ = size;
  accept();
}

bool CustomSizeDialog::ReadField(QLineEdit& edit, const QString& name, uint16_t& value) {
  const QString text = edit.text();
  if (text.isEmpty()) return true;  // an empty field keeps the value

  QString message;
  unsigned number = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') {
      message = QStringLiteral("The %1 may hold digits only.").arg(name);
      break;
    }
    number = number * 10 + static_cast<unsigned>(c.unicode() - u'0');
    if (number > kLargestSize) {
      message = QStringLiteral("The %1 must be between 0 and %2.").arg(name).arg(kLargestSize);
      break;
    }
  }
  if (message.isEmpty()) {
    value = static_cast<uint16_t>(number);
    return true;
  }
  ShowMessage(message);
  edit.setFocus();
  edit.selectAll();
  return false;
}

}  // namespace vexalon
