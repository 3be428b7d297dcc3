// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogkit/character_filter.h"

namespace vexalon {

CharacterFilter::CharacterFilter(const char* characters, QObject* parent)
    : QValidator(parent), characters_(QString::fromLatin1(characters)) {}

QValidator::State CharacterFilter::validate(QString& input, int& /*pos*/) const {
  for (const QChar c : input) {
    if (!characters_.contains(c)) return Invalid;
  }
  return Acceptable;
}

}  // namespace vexalon
