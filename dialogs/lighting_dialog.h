// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/lighting_record.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QWidget;

namespace vexalon {

// The Lighting dialog: the lit renderer's settings, one labelled field each, every change handed
// on at once. It is not modal and edits no record of its own: the window shows its settings
// (SetLighting) and takes each change (OnChange). The fields' limits and steps come from the
// rows of the lighting table (kLightingFields).
class LightingDialog : public QDialog {
 public:
  explicit LightingDialog(QWidget* parent = nullptr);
  ~LightingDialog() override;

  // The fields show these settings; nobody is told.
  void SetLighting(const LightingRecord& lighting);
  const LightingRecord& Lighting() const { return lighting_; }

  // A change by the user. `live` while a slider is being dragged: the drag then ends with a
  // change that is not live, so that the whole drag is one step. Every other change (a choice,
  // a number typed or stepped, a slider moved by the keys) is not live.
  std::function<void(const LightingRecord& lighting, bool live)> OnChange;
  // The Help button (F1).
  std::function<void()> OnHelp;

  // The field of a key of the [Lighting] section ("Shadows", "Softness", ...), for the tests:
  // a choice's combo box, a number's spin box and slider; null when the dialog has none.
  QComboBox* Choice(const char* key) const;
  QDoubleSpinBox* Number(const char* key) const;
  QSlider* Slider(const char* key) const;
  // The label of a key's field, with its mnemonic ("Sha&dows:").
  QLabel* Label(const char* key) const;

 private:
  struct Field;
  // The fields of a choice and of a number, in the order of the dialog's rows; `text` is the
  // row's place in the dialog's own table of labels.
  void AddChoice(std::size_t text, const FieldRow<LightingRecord>& row);
  void AddNumber(std::size_t text, const FieldRow<LightingRecord>& row);
  const Field* Find(const char* key) const;
  void Show(const Field& field);
  // A field's value went into the record: the fields that depend on others follow, and the
  // change is handed on.
  void Changed(bool live);
  void UpdateEnabling();

  LightingRecord lighting_ = kDefaultLighting;
  std::vector<Field> fields_;
  bool showing_ = false;  // the fields are being set from a record: nothing to hand on
};

}  // namespace vexalon
