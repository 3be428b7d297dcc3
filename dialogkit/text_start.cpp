// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogkit/text_start.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace vexalon {

namespace {

void ShowStart(QLineEdit& field) {
  const qsizetype length = field.text().size();
  if (length > 0 && field.selectedText() == field.text()) {
    // The whole text selected from its end back to its start: the cursor, and
    // with it the view, at the start.
    field.setSelection(int(length), -int(length));
  } else if (!field.hasSelectedText()) {
    field.setCursorPosition(0);
  }
}

class TextStartKeeper : public QObject {
 public:
  explicit TextStartKeeper(QLineEdit& field) : QObject(&field), field_(field) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &field_ && event->type() == QEvent::FocusIn) {
      // The field selects its text as it takes the focus, after this filter.
      QPointer<QLineEdit> field(&field_);
      QTimer::singleShot(0, &field_, [field] {
        if (field && field->selectedText() == field->text()) ShowStart(*field);
      });
    }
    return false;
  }

 private:
  QLineEdit& field_;
};

}  // namespace

void KeepTextStartInView(QLineEdit& field) {
  field.setCursorPosition(0);
  field.installEventFilter(new TextStartKeeper(field));
}

}  // namespace vexalon
