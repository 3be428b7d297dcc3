// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/lighting_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace vexalon {

namespace {

// How each key of the section shows in the dialog, in the dialog's order.
struct FieldText {
  const char* Key;
  const char* Label;           // with its mnemonic
  const char* const* Choices;  // a choice's values as shown, by number; null for a number
  int Decimals;                // a number's
  double Step;                 // of its arrows
  bool Logarithmic;            // its slider moves it by factors, not by amounts
};

const char* const kShadowTexts[] = {"Off", "Hard", "Soft"};
const char* const kColourTexts[] = {"The shade", "The orbit"};
const char* const kBackgroundTexts[] = {"Colour 0", "Gradient", "Transparent"};

constexpr FieldText kFieldTexts[] = {
    {"Shadows", "Sha&dows:", kShadowTexts, 0, 0, false},
    {"Softness", "So&ftness:", nullptr, 2, 0.05, false},
    {"AmbientOcclusion", "&Ambient occlusion:", nullptr, 2, 0.05, false},
    {"Specular", "S&pecular:", nullptr, 2, 0.05, false},
    {"Shininess", "S&hininess:", nullptr, 1, 1, true},
    {"Fog", "F&og:", nullptr, 2, 0.05, false},
    {"Exposure", "E&xposure:", nullptr, 2, 0.1, false},
    {"ColourFrom", "&Colour from:", kColourTexts, 0, 0, false},
    {"Background", "&Background:", kBackgroundTexts, 0, 0, false},
    {"FieldOfView", "Field of &view:", nullptr, 1, 1, false},
};

// A slider's positions: fine enough for every value its spin box shows at two decimals.
constexpr int kSliderSteps = 1000;

const FieldRow<LightingRecord>& RowOf(const char* key) {
  for (const FieldRow<LightingRecord>& row : kLightingFields) {
    if (std::strcmp(row.Key, key) == 0) return row;
  }
  throw std::logic_error(std::string("no lighting key ") + key);
}

// The smallest value a number's field shows: 0 for one that 0 switches off.
double Lowest(const FieldRow<LightingRecord>& row) {
  return row.ZeroToo ? 0.0 : row.Min;
}

}  // namespace

struct LightingDialog::Field {
  const FieldRow<LightingRecord>* Row;
  bool Logarithmic;
  QLabel* Label;
  QComboBox* Choice = nullptr;
  QDoubleSpinBox* Number = nullptr;
  QSlider* Slider = nullptr;

  int SliderPosition(double value) const {
    const double low = Lowest(*Row), high = Row->Max;
    const double share =
        Logarithmic ? std::log(value / low) / std::log(high / low) : (value - low) / (high - low);
    return int(std::lround(std::min(1.0, std::max(0.0, share)) * kSliderSteps));
  }
  double SliderValue(int position) const {
    const double low = Lowest(*Row), high = Row->Max, share = double(position) / kSliderSteps;
    return Logarithmic ? low * std::pow(high / low, share) : low + (high - low) * share;
  }
};

LightingDialog::LightingDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Lighting"));
  setModal(false);
  auto* form = new QFormLayout;
  fields_.reserve(std::size(kFieldTexts));
  for (std::size_t n = 0; n < std::size(kFieldTexts); ++n) {
    const FieldRow<LightingRecord>& row = RowOf(kFieldTexts[n].Key);
    if (row.Kind == FieldKind::Choice) {
      AddChoice(n, row);
    } else {
      AddNumber(n, row);
    }
    const Field& field = fields_.back();
    QWidget* input = field.Choice ? static_cast<QWidget*>(field.Choice) : field.Number;
    field.Label->setBuddy(input);
    if (field.Slider) {
      auto* pair = new QHBoxLayout;
      pair->addWidget(field.Slider, 1);
      pair->addWidget(field.Number);
      form->addRow(field.Label, pair);
    } else {
      form->addRow(field.Label, input);
    }
  }
  // No mnemonics on the buttons: every letter of theirs is a field's already. Esc closes.
  auto* buttons = new QDialogButtonBox;
  QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
  help->setShortcut(Qt::Key_F1);
  help->setAutoDefault(false);
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  close->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, [this] {
    if (OnHelp) OnHelp();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The numbers as wide as the widest, so that the sliders line up.
  int widest = 0;
  for (const Field& field : fields_) {
    if (field.Number) widest = std::max(widest, field.Number->sizeHint().width());
  }
  for (const Field& field : fields_) {
    if (field.Number) field.Number->setMinimumWidth(widest);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  SetLighting(kDefaultLighting);
}

LightingDialog::~LightingDialog() = default;

void LightingDialog::AddChoice(std::size_t text, const FieldRow<LightingRecord>& row) {
  const FieldText& t = kFieldTexts[text];
  Field field{&row, false, new QLabel(QString::fromUtf8(t.Label), this)};
  field.Choice = new QComboBox(this);
  for (uint8_t n = 0; n < row.NameCount; ++n)
    field.Choice->addItem(QString::fromUtf8(t.Choices[n]));
  const std::size_t at = fields_.size();
  connect(field.Choice, &QComboBox::activated, this, [this, at](int index) {
    fields_[at].Row->SetChoice(lighting_, uint8_t(index));
    Changed(false);
  });
  fields_.push_back(field);
}

void LightingDialog::AddNumber(std::size_t text, const FieldRow<LightingRecord>& row) {
  const FieldText& t = kFieldTexts[text];
  Field field{&row, t.Logarithmic, new QLabel(QString::fromUtf8(t.Label), this)};
  field.Number = new QDoubleSpinBox(this);
  field.Number->setDecimals(t.Decimals);
  field.Number->setRange(Lowest(row), row.Max);
  field.Number->setSingleStep(t.Step);
  // A typed number counts once it is complete (Enter, or the focus leaving), not at each key.
  field.Number->setKeyboardTracking(false);
  if (row.ZeroToo) field.Number->setSpecialValueText(QStringLiteral("0 (parallel)"));
  field.Slider = new QSlider(Qt::Horizontal, this);
  field.Slider->setRange(0, kSliderSteps);
  field.Slider->setPageStep(kSliderSteps / 20);
  field.Slider->setMinimumWidth(160);
  const std::size_t at = fields_.size();
  connect(field.Number, &QDoubleSpinBox::valueChanged, this, [this, at](double value) {
    if (showing_) return;
    const Field& f = fields_[at];
    lighting_.*(f.Row->Float) = float(WithinFieldLimits(*f.Row, value));
    Show(f);
    Changed(false);
  });
  connect(field.Slider, &QSlider::valueChanged, this, [this, at](int position) {
    if (showing_) return;
    const Field& f = fields_[at];
    // The value as its spin box shows it: the slider picks, the box's decimals hold.
    const QSignalBlocker block(f.Number);
    f.Number->setValue(f.SliderValue(position));
    lighting_.*(f.Row->Float) = float(WithinFieldLimits(*f.Row, f.Number->value()));
    Changed(f.Slider->isSliderDown());
  });
  // The drag's end is the step: the values it passed were drafts.
  connect(field.Slider, &QSlider::sliderReleased, this, [this] { Changed(false); });
  fields_.push_back(field);
}

void LightingDialog::Show(const Field& field) {
  const bool showing = showing_;
  showing_ = true;
  if (field.Choice) {
    field.Choice->setCurrentIndex(field.Row->GetChoice(lighting_));
  } else {
    const double value = lighting_.*(field.Row->Float);
    field.Number->setValue(value);
    field.Slider->setValue(field.SliderPosition(value));
  }
  showing_ = showing;
}

void LightingDialog::SetLighting(const LightingRecord& lighting) {
  lighting_ = lighting;
  for (const Field& field : fields_) Show(field);
  UpdateEnabling();
}

void LightingDialog::Changed(bool live) {
  UpdateEnabling();
  if (OnChange) OnChange(lighting_, live);
}

void LightingDialog::UpdateEnabling() {
  // A penumbra belongs to soft shadows, a shininess to a highlight.
  const bool soft = lighting_.Shadows == ShadowKind::Soft;
  const bool highlight = lighting_.Specular > 0.0f;
  for (const Field& field : fields_) {
    bool enabled = true;
    if (std::strcmp(field.Row->Key, "Softness") == 0) enabled = soft;
    if (std::strcmp(field.Row->Key, "Shininess") == 0) enabled = highlight;
    if (field.Number) field.Number->setEnabled(enabled);
    if (field.Slider) field.Slider->setEnabled(enabled);
    field.Label->setEnabled(enabled);
  }
}

const LightingDialog::Field* LightingDialog::Find(const char* key) const {
  for (const Field& field : fields_) {
    if (std::strcmp(field.Row->Key, key) == 0) return &field;
  }
  return nullptr;
}

QComboBox* LightingDialog::Choice(const char* key) const {
  const Field* field = Find(key);
  return field ? field->Choice : nullptr;
}

QDoubleSpinBox* LightingDialog::Number(const char* key) const {
  const Field* field = Find(key);
  return field ? field->Number : nullptr;
}

QSlider* LightingDialog::Slider(const char* key) const {
  const Field* field = Find(key);
  return field ? field->Slider : nullptr;
}

QLabel* LightingDialog::Label(const char* key) const {
  const Field* field = Find(key);
  return field ? field->Label : nullptr;
}

}  // namespace vexalon
