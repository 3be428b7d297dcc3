// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "dialogkit/dialog_builder.h"

class QLineEdit;

namespace vexalon {

// The width a window needs for its title bar to show `caption` whole.
int CaptionRoom(const QString& caption);

// An image size as the image size dialog edits it.
struct ImageSizePair {
  uint16_t Width;
  uint16_t Height;
};

// Dialog 4003, "Give Image-Size, please..": the width and height of a custom
// image size. The fields show the pair's values and take at most five digits.
// OK reads them: an empty field keeps its value, 0 becomes 1, and a number above
// 65535 is refused with a message while the dialog stays open. The pair is
// written only when OK closes the dialog.
class CustomSizeDialog : public QDialog {
 public:
  // Edits the caller's pair, which must outlive the dialog.
  CustomSizeDialog(QWidget* parent, ImageSizePair* pair);
  // Edits a pair of its own, read back with Width() and Height().
  CustomSizeDialog(QWidget* parent, uint16_t width, uint16_t height);

  uint16_t Width() const { return pair_->Width; }
  uint16_t Height() const { return pair_->Height; }

  // The OK button's handler.
  void CmOk();

  QLineEdit& WidthEdit() const;
  QLineEdit& HeightEdit() const;
  const BuiltDialog& Controls() const { return controls_; }

  // Tells the user why OK was refused; by default a warning box owned by the
  // dialog. Tests replace it.
  std::function<void(const QString& text)> ShowMessage;

 private:
  void Build();
  // Wide enough that the title bar shows the caption whole.
  void FitCaption();
  // Reads one field into value; false (after telling the user) when the text
  // cannot be taken.
  bool ReadField(QLineEdit& edit, const QString& name, uint16_t& value);

  ImageSizePair own_{0, 0};
  ImageSizePair* pair_;
  BuiltDialog controls_;
};

}  // namespace vexalon
