// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/main_window.h"
#include "desktop/mesh_export_dialog.h"

namespace vexalon {

void VexalonWindow::CmExportMesh() {
  if (!meshExport_) meshExport_ = new MeshExportDialog(*this);
  meshExport_->show();
  meshExport_->raise();
  meshExport_->activateWindow();
}

bool VexalonWindow::MeshExportMayClose() {
  if (!meshExport_ || !meshExport_->Exporting()) return true;
  if (!AskYesNo(QStringLiteral("Export Mesh"),
                QStringLiteral("The mesh is being exported (%1). Stop the export and quit? "
                               "Nothing of the mesh is written.")
                    .arg(meshExport_->ExportPlace()))) {
    return false;
  }
  meshExport_->StopExport();
  return true;
}

}  // namespace vexalon
