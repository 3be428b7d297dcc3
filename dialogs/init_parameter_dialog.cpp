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

constexpr std::size_t kFieldCount = std::size(kInitParameterEditIds);

struct Slot {
  char* Text;
  std::size_t Size;
};

template <std::size_t N>
Slot SlotOf(char (&text)[N]) {
  return {text, N};
}

// The texts in the order of the fields.
std::array<Slot, kFieldCount> TextSlots(InitParameterTransfer& t) {
  return {SlotOf(t.MinX),
          SlotOf(t.MaxX),
          SlotOf(t.MinY),
          SlotOf(t.MaxY),
          SlotOf(t.MinZ),
          SlotOf(t.MaxZ),
          SlotOf(t.LightX),
          SlotOf(t.LightY),
          SlotOf(t.LightZ),
          SlotOf(t.RotateX),
          SlotOf(t.RotateY),
          SlotOf(t.RotateZ),
          SlotOf(t.i),
          SlotOf(t.j),
          SlotOf(t.k),
          SlotOf(t.l),
          SlotOf(t.MaxIterations),
          SlotOf(t.FourthDimension),
          SlotOf(t.Step),
          SlotOf(t.FineStep)};
}

bool IsCounterSlot(const Slot& slot) {
  return slot.Size == kCounterSlotSize;
}

void PutText(Slot slot, const std::string& text) {
  const std::size_t length = std::min(text.size(), slot.Size - 1);
  std::memcpy(slot.Text, text.data(), length);
  slot.Text[length] = '\0';
}

template <std::size_t N>
void PutFloat(char (&slot)[N], float value) {
  PutText(SlotOf(slot), FormatFloatValue(value));
}

template <std::size_t N>
void PutCounter(char (&slot)[N], uint16_t value) {
  PutText(SlotOf(slot), FormatUnsignedValue(value));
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

void FormatParameters(InitParameterTransfer& t, const ParameterRecord& p) {
  PutFloat(t.MinX, p.MinX);
  PutFloat(t.MaxX, p.MaxX);
  PutFloat(t.MinY, p.MinY);
  PutFloat(t.MaxY, p.MaxY);
  PutFloat(t.MinZ, p.MinZ);
  PutFloat(t.MaxZ, p.MaxZ);
  PutFloat(t.LightX, p.LightX);
  PutFloat(t.LightY, p.LightY);
  PutFloat(t.LightZ, p.LightZ);
  PutFloat(t.RotateX, p.RotateX);
  PutFloat(t.RotateY, p.RotateY);
  PutFloat(t.RotateZ, p.RotateZ);
  PutFloat(t.i, p.i);
  PutFloat(t.j, p.j);
  PutFloat(t.k, p.k);
  PutFloat(t.l, p.l);
  PutCounter(t.MaxIterations, p.MaxIterations);
  PutFloat(t.FourthDimension, p.FourthDimension);
  PutCounter(t.Step, p.Step);
  PutCounter(t.FineStep, p.FineStep);
}

void ParseParameters(ParameterRecord& p, const InitParameterTransfer& t) {
  p.MinX = FloatSlotValue(t.MinX);
  p.MaxX = FloatSlotValue(t.MaxX);
  p.MinY = FloatSlotValue(t.MinY);
  p.MaxY = FloatSlotValue(t.MaxY);
  p.MinZ = FloatSlotValue(t.MinZ);
  p.MaxZ = FloatSlotValue(t.MaxZ);
  p.LightX = FloatSlotValue(t.LightX);
  p.LightY = FloatSlotValue(t.LightY);
  p.LightZ = FloatSlotValue(t.LightZ);
  p.RotateX = FloatSlotValue(t.RotateX);
  p.RotateY = FloatSlotValue(t.RotateY);
  p.RotateZ = FloatSlotValue(t.RotateZ);
  p.i = FloatSlotValue(t.i);
  p.j = FloatSlotValue(t.j);
  p.k = FloatSlotValue(t.k);
  p.l = FloatSlotValue(t.l);
  p.MaxIterations = CounterSlotValue(t.MaxIterations);
  p.FourthDimension = FloatSlotValue(t.FourthDimension);
  p.Step = CounterSlotValue(t.Step);
  p.FineStep = CounterSlotValue(t.FineStep);
}

InitParameterDialog::InitParameterDialog(QWidget* parent, ParameterRecord* parameters)
    : QDialog(parent), parameters_(parameters) {
  FormatParameters(transfer_, *parameters_);
  controls_ = BuildDialog(*this, *FindDialogTemplate(kTemplateId));

  const std::array<Slot, kFieldCount> texts = TextSlots(transfer_);
  for (std::size_t n = 0; n < kFieldCount; ++n) {
    QLineEdit& field = Field(kInitParameterEditIds[n]);
    if (IsCounterSlot(texts[n])) {
      field.setMaxLength(kCounterFieldLength);
      field.setValidator(new CharacterFilter(kDigitCharacters, &field));
    } else {
      const int shown = int(std::strlen(texts[n].Text));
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
        return PlanePoint{DecimalPrefixValue(transfer_.i), DecimalPrefixValue(transfer_.j)};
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
  const std::array<Slot, kFieldCount> texts = TextSlots(transfer_);
  for (std::size_t n = 0; n < kFieldCount; ++n) {
    QLineEdit& field = Field(kInitParameterEditIds[n]);
    field.setText(QString::fromLatin1(texts[n].Text));
    field.setCursorPosition(0);  // a text wider than its field shows its start
  }
}

void InitParameterDialog::TransferFromControls() {
  const std::array<Slot, kFieldCount> texts = TextSlots(transfer_);
  for (std::size_t n = 0; n < kFieldCount; ++n) {
    PutText(texts[n], Field(kInitParameterEditIds[n]).text().toStdString());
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
