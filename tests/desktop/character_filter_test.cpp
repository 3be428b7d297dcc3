// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogkit/character_filter.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace vexalon {
namespace {

TEST(CharacterFilterTest, AcceptsOnlyTextsMadeOfItsCharacters) {
  struct Case {
    const char* Characters;
    const char* Text;
    QValidator::State State;
  };
  const Case cases[] = {
      {kDigitCharacters, "", QValidator::Acceptable},
      {kDigitCharacters, "0123456789", QValidator::Acceptable},
      {kDigitCharacters, "12a", QValidator::Invalid},
      {kDigitCharacters, "-1", QValidator::Invalid},
      {kDigitCharacters, "1.5", QValidator::Invalid},
      {kDigitCharacters, " 1", QValidator::Invalid},
      {kDigitCharacters, "\xd9\xa3", QValidator::Invalid},  // an Arabic-Indic three
      {kSignedDecimalCharacters, "-1.330000", QValidator::Acceptable},
      {kSignedDecimalCharacters, "--1..2-", QValidator::Acceptable},  // order is not checked
      {kSignedDecimalCharacters, "+1", QValidator::Invalid},
      {kSignedDecimalCharacters, "1e5", QValidator::Invalid},
      {kSignedDecimalCharacters, "1,5", QValidator::Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const CharacterFilter filter(c.Characters);
    QString text = QString::fromUtf8(c.Text);
    int pos = 0;
    EXPECT_EQ(filter.validate(text, pos), c.State);
  }
}

TEST(CharacterFilterTest, RefusedKeystrokesLeaveTheFieldAsItWas) {
  QLineEdit edit;
  edit.setValidator(new CharacterFilter(kSignedDecimalCharacters, &edit));
  edit.setText(QStringLiteral("0.5"));
  edit.setCursorPosition(0);
  QTest::keyClicks(&edit, QStringLiteral("-x+e 2"));
  EXPECT_EQ(edit.text(), QStringLiteral("-20.5"));
}

}  // namespace
}  // namespace vexalon
