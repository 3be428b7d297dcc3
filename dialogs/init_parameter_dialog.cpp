// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/init_parameter_dialog.h"

#include <locale.h>
#include <stdlib.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "dialogkit/character_filter.h"
#include "dialogkit/text_start.h"
#include "params/field_values.h"
#include "params/value_text.h"

namespace vexalon {

namespace {

constexpr int kTemplateId = 4001;
constexpr int kMapFrame = 7003;
constexpr int kPreviewFrame = 7001;
constexpr int kRealLabel = 7007;
constexpr int kImaginaryLabel = 7005;

// What a field takes: floats at least ten characters, more when the value
// shown needs them; counters five digits.
constexpr int kFloatFieldLength = 10;
constexpr int kCounterFieldLength = 5;
constexpr unsigned kLargestCounter = 65535;

constexpr std::size_t kFieldCount = kInitParameterFieldCount;

const FieldRow<ParameterRecord>& RowOfField(std::size_t n) {
  return kParameterFields[kInitParameterRows[n]];
}

bool IsCounterField(std::size_t n) {
  return RowOfField(n).Kind != FieldKind::Float;
}

struct Slot {
  char* Text;
  std::size_t Size;
};

Slot SlotOf(InitParameterTransfer& t, std::size_t n) {
  return {t.Slots[n], IsCounterField(n) ? kCounterSlotSize : kFloatSlotSize};
}

void PutText(Slot slot, const std::string& text) {
  const std::size_t length = std::min(text.size(), slot.Size - 1);
  std::memcpy(slot.Text, text.data(), length);
  slot.Text[length] = '\0';
}

std::size_t FieldNumber(int id) {
  std::size_t n = 0;
  while (n < kFieldCount && kInitParameterEditIds[n] != id) ++n;
  return n;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

const char* SkipDigits(const char* at) {
  while (IsDigit(*at)) ++at;
  return at;
}

// strtod reads the decimal point of the process locale; this one is always '.'.
locale_t ClassicNumericLocale() {
  static const locale_t locale = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// A double rounded to the nearest float; beyond the largest float's rounding
// range it becomes infinity, as the hardware does it.
float NearestFloat(double value) {
  constexpr double kLimit = double(FLT_MAX) + 0x1p103;  // half a step above FLT_MAX
  if (std::isnan(value)) return std::nanf("");
  if (value >= kLimit) return INFINITY;
  if (value <= -kLimit) return -INFINITY;
  if (value > double(FLT_MAX)) return FLT_MAX;
  if (value < -double(FLT_MAX)) return -FLT_MAX;
  return static_cast<float>(value);
}

float FloatSlotValue(const char* text) {
  return NearestFloat(DecimalPrefixValue(text));
}

// atoi: white space, a sign, digits; a counter cannot go below 0 or above 65535.
uint16_t CounterSlotValue(const char* text) {
  while (IsSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  unsigned value = 0;
  for (; IsDigit(*text); ++text) {
    value = std::min(value * 10 + unsigned(*text - '0'), kLargestCounter + 1);
  }
  if (negative) return 0;
  return static_cast<uint16_t>(std::min(value, kLargestCounter));
}

}  // namespace

double DecimalPrefixValue(const char* text) {
  while (IsSpace(*text)) ++text;
  const char* start = text;
  const char* at = start;
  if (*at == '+' || *at == '-') ++at;
  const char* integerEnd = SkipDigits(at);
  bool anyDigit = integerEnd > at;
  const char* end = integerEnd;
  if (*end == '.') {
    const char* fractionEnd = SkipDigits(end + 1);
    anyDigit = anyDigit || fractionEnd > end + 1;
    end = fractionEnd;
  }
  if (!anyDigit) return 0.0;
  if (*end == 'e' || *end == 'E') {
    const char* exponent = end + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    const char* exponentEnd = SkipDigits(exponent);
    if (exponentEnd > exponent) end = exponentEnd;
  }
  const std::string number(start, end);
  return ::strtod_l(number.c_str(), nullptr, ClassicNumericLocale());
}

char* InitParameterTransfer::Text(int id) {
  const std::size_t n = FieldNumber(id);
  return n < kFieldCount ? Slots[n] : nullptr;
}

const char* InitParameterTransfer::Text(int id) const {
  const std::size_t n = FieldNumber(id);
  return n < kFieldCount ? Slots[n] : nullptr;
}

void FormatParameters(InitParameterTransfer& t, const ParameterRecord& p) {
  for (std::size_t n = 0; n < kFieldCount; ++n) {
    PutText(SlotOf(t, n), FormatFieldValue(RowOfField(n), p));
  }
}

void ParseParameters(ParameterRecord& p, const InitParameterTransfer& t) {
  for (std::size_t n = 0; n < kFieldCount; ++n) {
    const FieldRow<ParameterRecord>& row = RowOfField(n);
    if (row.Kind == FieldKind::Float) {
      p.*row.Float = FloatSlotValue(t.Slots[n]);
    } else {
      p.*row.Wide = CounterSlotValue(t.Slots[n]);
    }
  }
}

InitParameterDialog::InitParameterDialog(QWidget* parent, ParameterRecord* parameters)
    : QDialog(parent), parameters_(parameters) {
  FormatParameters(transfer_, *parameters_);
  controls_ = BuildDialog(*this, *FindDialogTemplate(kTemplateId));

  for (std::size_t n = 0; n < kFieldCount; ++n) {
    QLineEdit& field = Field(kInitParameterEditIds[n]);
    if (IsCounterField(n)) {
      field.setMaxLength(kCounterFieldLength);
      field.setValidator(new CharacterFilter(kDigitCharacters, &field));
    } else {
      const int shown = int(std::strlen(transfer_.Slots[n]));
      field.setMaxLength(std::max(kFloatFieldLength, shown));
      field.setValidator(new CharacterFilter(kSignedDecimalCharacters, &field));
    }
    KeepTextStartInView(field);
  }
  TransferToControls();

  // The group box around the constant lies over the map: clicks there are the
  // map's.
  for (QGroupBox* box : findChildren<QGroupBox*>()) {
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  picker_ = std::make_unique<ConstantPicker>(
      *controls_.Control(kMapFrame), *controls_.Control(kPreviewFrame),
      *controls_.Label(kRealLabel), *controls_.Label(kImaginaryLabel), [this] {
        TransferFromControls();
        return PlanePoint{DecimalPrefixValue(transfer_.Text(kConstantRealEdit)),
                          DecimalPrefixValue(transfer_.Text(kConstantImaginaryEdit))};
      });

  connect(controls_.Button(kIdOk), &QPushButton::clicked, this, &InitParameterDialog::CmOk);
  connect(controls_.Button(kInitParameterHelpButton), &QPushButton::clicked, this,
          &InitParameterDialog::CmHelp);
  ShowMessage = [this](const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
  };
}

InitParameterDialog::~InitParameterDialog() = default;

QLineEdit& InitParameterDialog::Field(int id) const {
  return *controls_.Edit(id);
}

void InitParameterDialog::TransferToControls() {
  for (std::size_t n = 0; n < kFieldCount; ++n) {
    QLineEdit& field = Field(kInitParameterEditIds[n]);
    field.setText(QString::fromLatin1(transfer_.Slots[n]));
    field.setCursorPosition(0);  // a text wider than its field shows its start
  }
}

void InitParameterDialog::TransferFromControls() {
  for (std::size_t n = 0; n < kFieldCount; ++n) {
    PutText(SlotOf(transfer_, n), Field(kInitParameterEditIds[n]).text().toStdString());
  }
}

void InitParameterDialog::CmOk() {
  TransferFromControls();
  ParseParameters(*parameters_, transfer_);
  if (parameters_->Step == 0) {
    return Refuse(Field(kStepEdit), QStringLiteral("Steps has to be greater than zero !"));
  }
  if (parameters_->FineStep == 0) {
    return Refuse(Field(kFineStepEdit), QStringLiteral("FineTune has to be greater than zero !"));
  }
  // Text that was not typed (put in by the program) may still hold characters
  // that the field would refuse.
  for (int id : kInitParameterEditIds) {
    QLineEdit& field = Field(id);
    if (field.hasAcceptableInput()) continue;
    const auto* filter = static_cast<const CharacterFilter*>(field.validator());
    return Refuse(field, QStringLiteral("Invalid character in input: only the characters "
                                        "\"%1\" are allowed here.")
                             .arg(filter->Characters()));
  }
  TransferFromControls();
  accept();
}

void InitParameterDialog::Refuse(QLineEdit& field, const QString& text) {
  ShowMessage(text);
  field.setFocus();
  field.selectAll();
}

void InitParameterDialog::CmHelp() {
  if (OnHelp) OnHelp();
}

void InitParameterDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  picker_->Paint(painter);
}

void InitParameterDialog::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (picker_->Click(event->position().toPoint())) {
    event->accept();
    update();
  }
}

}  // namespace vexalon
