// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/command_ids.h"
#include "desktop/help_window.h"
#include "desktop/main_window.h"
#include "dialogs/init_parameter_dialog.h"

namespace vexalon {

void VexalonWindow::CmInitValues() {
  const bool wasCalculating = Control.Calculating;  // it may end while the dialog is open
  const ParameterRecord before = Control.FractalParameters;
  int result = QDialog::Rejected;
  {
    InitParameterDialog dialog(this, &Control.FractalParameters);
    dialog.OnHelp = [&dialog] { ShowHelpContext(kInitValuesHelpContext, &dialog); };
    dialog.setWindowModality(Qt::WindowModal);  // the help window stays usable
    result = RunDialog(dialog);
  }
  // OK commits the edits; any other ending undoes them, including what a
  // refused OK had already written (and a calculation that ended meanwhile took
  // into WorkParameters).
  if (result == QDialog::Accepted) {
    Control.UpdateWorkParameters();
    RecordStep(before);
  } else {
    Control.FractalParameters = before;
    Control.UpdateWorkParameters();
  }
  LightingChanged();
  RestartIfCalculating(wasCalculating);
}

}  // namespace vexalon
