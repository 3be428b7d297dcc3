// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <thread>

#include "jobs/duration_text.h"
#include "jobs/mesh_export_job.h"
#include "jobs/render_settings.h"
#include "mesh/mesh_export.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace vexalon {

class VexalonWindow;

// Vexalon > Export Mesh...: the closed surface of the set within the view box of the values in
// force, as the file vexalon-render --mesh writes for the same values, palette and grid. It tells
// the grid and an estimate of the triangles, the file's size and the memory before it starts
// (worked out on a thread of its own once the fields rest); the export runs on a thread of its
// own with a progress bar and Cancel, and the file is written whole or not at all. Not modal: the
// window goes on working beside it.
class MeshExportDialog : public QDialog {
 public:
  explicit MeshExportDialog(VexalonWindow& window);
  ~MeshExportDialog() override;  // a running export is cancelled and nothing of it is written

  // Seams for messages, questions and the file dialog, replaced by tests.
  std::function<void(const QString& text)> ShowError;
  std::function<bool(const QString& text)> AskYesNo;
  // The file chosen to save under (its replacing confirmed), or an empty text when cancelled.
  std::function<QString(const QString& filter)> ChooseFile;

  bool Exporting() const { return bool(job_); }
  // "layer 312 of 1025" while an export runs.
  QString ExportPlace() const;
  // Starts the export of the fields' mesh; false when it cannot start (a message was shown).
  bool StartExport();
  // Stops a running export; nothing of it is written. StopExport returns once it has stopped.
  void CancelExport();
  void StopExport();
  // The last export's end, for the window and the tests.
  const MeshJobOutcome& LastOutcome() const { return lastOutcome_; }
  bool HasExported() const { return hasExported_; }
  // The estimate shown, and whether one is being worked out.
  QString EstimateText() const;
  bool Estimating() const { return estimating_ || estimateTimer_.isActive(); }
  // Works out the estimate again from the values in force, once the fields rest.
  void RefreshEstimate();
  // The settings an export started now would use: the window's scene and colours.
  RenderSettings Settings() const;
  // Close, Esc, the window's close: asks first while an export runs.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct EstimateResult;
  void Build();
  MeshFormat Format() const;
  QString OutputPath() const;
  void FormatChanged();
  void ChooseOutput();
  void UpdateButtons();
  void ShowGrid();
  void StartEstimate();
  void EstimateDone(const EstimateResult& result);
  void ShowProgress(uint64_t done, uint64_t total);
  void ExportEnded(const MeshJobOutcome& outcome);

  VexalonWindow& window_;
  QSpinBox* cells_ = nullptr;
  QLabel* grid_ = nullptr;
  QComboBox* format_ = nullptr;
  QCheckBox* colours_ = nullptr;
  QLineEdit* output_ = nullptr;
  QLabel* estimate_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;

  // The estimate: one thread at a time; a change while it works asks for one more.
  QTimer estimateTimer_;
  std::thread estimator_;
  bool estimating_ = false;
  bool estimateAgain_ = false;
  int estimateNumber_ = 0;
  QString estimateText_;
  QString confirmed_;  // the file whose replacing the file dialog confirmed

  std::unique_ptr<MeshExportJob> job_;
  bool cancelling_ = false;
  int jobNumber_ = 0;
  QString exportPath_;
  uint64_t layersDone_ = 0, layers_ = 0;
  QElapsedTimer clock_;
  TimeLeftEstimate timeLeft_;
  MeshJobOutcome lastOutcome_;
  bool hasExported_ = false;
};

// "8,528,834"; "about 8.6 million" where `rough`, for counts of 10,000 and more.
QString CountText(uint64_t count, bool rough);
// "406 kB", "426 MB", "43 GB": two or three figures.
QString ByteText(uint64_t bytes);

}  // namespace vexalon
