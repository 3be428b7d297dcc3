// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QValidator>

namespace vexalon {

// The character sets of the dialogs' edit fields.
inline constexpr char kDigitCharacters[] = "0123456789";
inline constexpr char kSignedDecimalCharacters[] = "-0123456789.";

// Accepts a text only when every character is one of the given set, so that a
// keystroke or a paste bringing in any other character is refused and the field
// keeps its text. The empty text is accepted. Neither the order nor the number
// of the characters is checked.
class CharacterFilter : public QValidator {
 public:
  explicit CharacterFilter(const char* characters, QObject* parent = nullptr);

  State validate(QString& input, int& pos) const override;

  const QString& Characters() const { return characters_; }

 private:
  QString characters_;
};

}  // namespace vexalon
