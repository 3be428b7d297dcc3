// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/init_parameter_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dialogkit/character_filter.h"
#include "tests/desktop/field_typing.h"

namespace vexalon {
namespace {

ParameterRecord Defaults() {
  ParameterRecord p;
  SetDefaultParameters(p);
  return p;
}

const char* const kDefaultTexts[20] = {
    "-1.330000", "1.330000",  "-1.000000", "1.000000", "-1.700000", "1.700000",  "-1.000000",
    "1.000000",  "-3.000000", "0.000000",  "0.000000", "0.000000",  "-0.456426", "0.510553",
    "0.122400",  "-0.092400", "20",        "0.000000", "200",       "20"};

class InitParameterDialogTest : public ::testing::Test {
 protected:
  InitParameterDialogTest() {
    dialog.ShowMessage = [this](const QString& text) { messages.push_back(text); };
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }

  QLineEdit& Field(int id) { return dialog.Field(id); }
  void PressOk() { QTest::mouseClick(dialog.Controls().Button(1), Qt::LeftButton); }

  ParameterRecord record = Defaults();
  InitParameterDialog dialog{nullptr, &record};
  std::vector<QString> messages;
};

TEST_F(InitParameterDialogTest, ShowsTheDefaultsWithTheirFiltersAndLimits) {
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Initial values for Vexalon"));
  for (int n = 0; n < 20; ++n) {
    const int id = kInitParameterEditIds[n];
    SCOPED_TRACE(id);
    QLineEdit& field = Field(id);
    EXPECT_EQ(field.text(), QString::fromLatin1(kDefaultTexts[n]));
    const bool counter = id == 3021 || id == 3023 || id == 3024;
    EXPECT_EQ(field.maxLength(), counter ? 5 : 10);
    const auto* filter = dynamic_cast<const CharacterFilter*>(field.validator());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->Characters(), QString::fromLatin1(counter ? "0123456789" : "-0123456789."));
  }
  EXPECT_TRUE(Field(3001).hasFocus());
}

TEST_F(InitParameterDialogTest, TransferGoesBothWaysInTheFieldsOrder) {
  EXPECT_STREQ(dialog.Transfer().Text(3001), "-1.330000");
  EXPECT_STREQ(dialog.Transfer().Text(3017), "-0.456426");
  const char* typed[20] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                           "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};
  for (int n = 0; n < 20; ++n) Field(kInitParameterEditIds[n]).setText(typed[n]);
  dialog.TransferFromControls();
  const InitParameterTransfer& t = dialog.Transfer();
  const int ids[20] = {3001, 3002, 3005, 3006, 3009, 3010, 3011, 3012, 3013, 3014,
                       3015, 3016, 3017, 3018, 3019, 3020, 3021, 3022, 3023, 3024};
  for (int n = 0; n < 20; ++n) EXPECT_STREQ(t.Text(ids[n]), typed[n]) << n;

  PressOk();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const float floats[17] = {
      record.MinX,    record.MaxX,           record.MinY,   record.MaxY,   record.MinZ,
      record.MaxZ,    record.LightX,         record.LightY, record.LightZ, record.RotateX,
      record.RotateY, record.RotateZ,        record.i,      record.j,      record.k,
      record.l,       record.FourthDimension};
  const float expected[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18};
  for (int n = 0; n < 17; ++n) EXPECT_EQ(floats[n], expected[n]) << n;
  EXPECT_EQ(record.MaxIterations, 17);
  EXPECT_EQ(record.Step, 19);
  EXPECT_EQ(record.FineStep, 20);
}

TEST_F(InitParameterDialogTest, OkWithoutEditsKeepsTheDefaultsBitForBit) {
  PressOk();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(SameParameters(record, Defaults()));
  EXPECT_TRUE(messages.empty());
}

// Values whose "%f" text is longer than ten characters are shown whole, and
// the field takes as many characters as the text needs.
TEST(InitParameterDialogValuesTest, LongValuesSurviveAnOkWithoutEdits) {
  struct Case {
    float ParameterRecord::*Field;
    int Id;
    float Value;
    const char* Shown;
  };
  const Case cases[] = {
      {&ParameterRecord::RotateX, 3014, -180.0f, "-180.000000"},
      {&ParameterRecord::MinX, 3001, 12345.5f, "12345.500000"},
      {&ParameterRecord::LightZ, 3013, -1.0e20f, "-100000002004087734272.000000"},
      {&ParameterRecord::i, 3017, 3.0e38f, "300000000549775575777803994281145270272.000000"},
      {&ParameterRecord::FourthDimension, 3022, -0.0f, "-0.000000"},
      {&ParameterRecord::MinX, 3001, -0.3818555f, "-0.3818555"},  // after a deep zoom
      // infinities (a file's 1e39) as the first power of two past the floats
      {&ParameterRecord::MaxY, 3006, INFINITY, "340282366920938463463374607431768211456.000000"},
      {&ParameterRecord::l, 3020, -INFINITY, "-340282366920938463463374607431768211456.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown);
    ParameterRecord record = Defaults();
    record.*c.Field = c.Value;
    const ParameterRecord before = record;
    InitParameterDialog dialog(nullptr, &record);
    dialog.ShowMessage = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    dialog.show();
    QLineEdit& field = dialog.Field(c.Id);
    EXPECT_EQ(field.text(), QString::fromLatin1(c.Shown));
    EXPECT_EQ(field.maxLength(), std::max<int>(10, int(std::strlen(c.Shown))));
    // A text wider than its field shows its start, the sign included; the
    // first field has the focus and its text selected.
    QApplication::processEvents();
    EXPECT_EQ(field.cursorPosition(), 0);
    dialog.CmOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(SameParameters(record, before));
  }
}

// OK without an edit keeps every value, also those six decimals cannot hold.
TEST(InitParameterDialogValuesTest, MoreThanSixDecimalsAreShownAndKept) {
  ParameterRecord record = Defaults();
  record.j = 0.1234567f;
  record.MinX = 0.0000004f;
  record.MaxX = -0.000000000000000000000000000000000000011754942f;  // the longest text
  const ParameterRecord before = record;
  InitParameterDialog dialog(nullptr, &record);
  EXPECT_EQ(dialog.Field(3018).text(), QStringLiteral("0.1234567"));
  EXPECT_EQ(dialog.Field(3001).text(), QStringLiteral("0.0000004"));
  EXPECT_EQ(dialog.Field(3002).text(),
            QStringLiteral("-0.000000000000000000000000000000000000011754942"));
  dialog.CmOk();
  EXPECT_TRUE(SameParameters(record, before));
}

TEST_F(InitParameterDialogTest, TypedTextsAreReadAsAtofAndAtoiDo) {
  struct Case {
    int Id;
    const char* Keys;
    const char* Shown;  // what the filter and the length let through
    double Value;
  };
  const Case cases[] = {
      {3001, "1.2.3", "1.2.3", 1.2},
      {3002, "-", "-", 0.0},
      {3005, ".", ".", 0.0},
      {3006, "--1", "--1", 0.0},
      {3009, "", "", 0.0},
      {3010, "-.5", "-.5", -0.5},
      {3011, "7.", "7.", 7.0},
      {3012, "1-2", "1-2", 1.0},
      {3013, "+3e5", "35", 35.0},  // neither "+" nor an exponent can be typed
      {3014, "12345678901", "1234567890", 1234567890.0},  // ten characters at most
      {3015, "0.00000001", "0.00000001", 0.00000001},
      {3021, "", "", 0},                // no message for Max. Iterations
      {3023, "99999", "99999", 65535},  // above 65535: the largest counter
      {3024, "00007", "00007", 7},
      {3022, "4,5", "45", 45.0},
  };
  for (const Case& c : cases) Type(Field(c.Id), c.Keys);
  record.HorizontalResolution = 8;
  record.VerticalResolution = 3;
  PressOk();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const float* floats[] = {&record.MinX,    &record.MaxX,    &record.MinY,
                           &record.MaxY,    &record.MinZ,    &record.MaxZ,
                           &record.LightX,  &record.LightY,  &record.LightZ,
                           &record.RotateX, &record.RotateY, &record.RotateZ,
                           &record.i,       &record.j,       &record.k,
                           &record.l,       nullptr,         &record.FourthDimension};
  const uint16_t* counters[] = {&record.MaxIterations, &record.Step, &record.FineStep};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    EXPECT_EQ(Field(c.Id).text(), QString::fromLatin1(c.Shown));
    if (c.Id == 3021 || c.Id == 3023 || c.Id == 3024) {
      const int slot = c.Id == 3021 ? 0 : c.Id == 3023 ? 1 : 2;
      EXPECT_EQ(*counters[slot], uint16_t(c.Value));
    } else {
      int n = 0;
      while (kInitParameterEditIds[n] != c.Id) ++n;
      EXPECT_EQ(*floats[n], float(c.Value));
    }
  }
  EXPECT_EQ(record.HorizontalResolution, 8);  // not the dialog's
  EXPECT_EQ(record.VerticalResolution, 3);
}

TEST_F(InitParameterDialogTest, StepChecksComeOneAtATimeAndKeepTheDialogOpen) {
  const QString steps = QStringLiteral("Steps has to be greater than zero !");
  const QString fineTune = QStringLiteral("FineTune has to be greater than zero !");
  Type(Field(3014), "45");
  Type(Field(3023), "0");
  Type(Field(3024), "");
  PressOk();
  EXPECT_EQ(messages, std::vector<QString>{steps});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(Field(3023).hasFocus());
  // The record already holds what the fields said.
  EXPECT_EQ(record.RotateX, 45.0f);
  EXPECT_EQ(record.Step, 0);
  EXPECT_EQ(record.FineStep, 0);
  EXPECT_EQ(Field(3023).text(), QStringLiteral("0"));

  Type(Field(3023), "150");
  PressOk();
  EXPECT_EQ(messages, (std::vector<QString>{steps, fineTune}));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(Field(3024).hasFocus());
  EXPECT_EQ(record.Step, 150);

  Type(Field(3024), "5");
  QTest::keyClick(&Field(3024), Qt::Key_Return);  // Enter is OK
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(record.FineStep, 5);
}

TEST_F(InitParameterDialogTest, CancelAndEscapeReject) {
  Type(Field(3001), "5");
  QTest::mouseClick(dialog.Controls().Button(2), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(SameParameters(record, Defaults()));  // Cancel writes nothing

  InitParameterDialog other(nullptr, &record);
  other.show();
  QTest::keyClick(&other.Field(3002), Qt::Key_Escape);
  EXPECT_FALSE(other.isVisible());
  EXPECT_EQ(other.result(), QDialog::Rejected);
}

// Text put in by the program rather than typed still passes the filter at OK.
TEST_F(InitParameterDialogTest, OkChecksTheCharactersOnceMore) {
  Field(3019).setText(QStringLiteral("inf"));
  PressOk();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("-0123456789.")));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(Field(3019).hasFocus());
  EXPECT_EQ(record.k, 0.0f);  // read as atof reads it, then refused
}

TEST_F(InitParameterDialogTest, HelpLeavesTheDialogAsItIs) {
  int helped = 0;
  dialog.OnHelp = [&] { ++helped; };
  Type(Field(3017), "0.3");
  QTest::mouseClick(dialog.Controls().Button(1007), Qt::LeftButton);
  EXPECT_EQ(helped, 1);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Field(3017).text(), QStringLiteral("0.3"));
  EXPECT_TRUE(SameParameters(record, Defaults()));
}

TEST(InitParameterTransferTest, ParsesAsTheCLibraryDoesWhateverTheLocale) {
  InitParameterTransfer t{};
  FormatParameters(t, Defaults());
  std::strcpy(t.Text(3001), "  \t-2.25xyz");  // MinX
  std::strcpy(t.Text(3002), "+1.5");          // MaxX
  std::strcpy(t.Text(3005), "1e3");           // MinY
  std::strcpy(t.Text(3006), "1,5");           // MaxY
  std::strcpy(t.Text(3021), " +42");          // MaxIterations
  std::strcpy(t.Text(3023), "-3");            // Step
  std::strcpy(t.Text(3024), "7x");            // FineStep
  ParameterRecord p = Defaults();
  p.HorizontalResolution = 4;
  ParseParameters(p, t);
  EXPECT_EQ(p.MinX, -2.25f);
  EXPECT_EQ(p.MaxX, 1.5f);
  EXPECT_EQ(p.MinY, 1000.0f);
  EXPECT_EQ(p.MaxY, 1.0f);
  EXPECT_EQ(p.MaxIterations, 42);
  EXPECT_EQ(p.Step, 0);  // a counter cannot be negative
  EXPECT_EQ(p.FineStep, 7);
  EXPECT_EQ(p.HorizontalResolution, 4);
  EXPECT_EQ(DecimalPrefixValue("-"), 0.0);
  EXPECT_EQ(DecimalPrefixValue("0.5.5"), 0.5);
  EXPECT_TRUE(std::signbit(DecimalPrefixValue("-0.000000")));
}

}  // namespace
}  // namespace vexalon
