// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/mesh_export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "desktop/command_ids.h"
#include "desktop/file_dialogs.h"
#include "desktop/help_window.h"
#include "desktop/main_window.h"
#include "desktop/message_prompts.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_grid.h"

namespace vexalon {

namespace {

const char kCaption[] = "Export Mesh";
constexpr int kDefaultCells = 256;
constexpr int kEstimateRest = 300;  // ms without a change before the estimate is worked out

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

const MeshFormatRow& RowOf(MeshFormat format) {
  return MeshFormatInfo(format);
}

QString Ending(MeshFormat format) {
  return QString::fromLatin1(RowOf(format).Ending);
}

// The mesh format that the name's ending gives, if any.
bool FormatOfName(const QString& name, MeshFormat& format) {
  std::string error;
  return MeshFormatOfPath(name.toStdString(), format, error) &&
         QFileInfo(name).suffix().size() + 1 == int(std::string(RowOf(format).Ending).size());
}

}  // namespace

QString CountText(uint64_t count, bool rough) {
  if (rough && count >= 10000) {
    const struct {
      double Size;
      const char* Name;
    } units[] = {{1e9, "billion"}, {1e6, "million"}, {1e3, "thousand"}};
    for (const auto& unit : units) {
      if (double(count) < unit.Size) continue;
      const double value = double(count) / unit.Size;
      const int decimals = value < 10 ? 1 : 0;
      return QStringLiteral("about %1 %2")
          .arg(QString::number(value, 'f', decimals), QString::fromLatin1(unit.Name));
    }
  }
  QString digits = QString::number(count);
  for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
  return digits;
}

QString ByteText(uint64_t bytes) {
  const struct {
    double Size;
    const char* Name;
  } units[] = {{1e12, "TB"}, {1e9, "GB"}, {1e6, "MB"}, {1e3, "kB"}};
  for (const auto& unit : units) {
    if (double(bytes) < unit.Size) continue;
    const double value = double(bytes) / unit.Size;
    const int decimals = value < 10 ? 1 : 0;
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', decimals),
                                       QString::fromLatin1(unit.Name));
  }
  return QStringLiteral("%1 bytes").arg(bytes);
}

struct MeshExportDialog::EstimateResult {
  int Number = 0;
  bool Ok = false;
  MeshEstimate Estimate;
  std::string Error;
};

MeshExportDialog::MeshExportDialog(VexalonWindow& window) : QDialog(&window), window_(window) {
  setWindowTitle(QString::fromUtf8(kCaption));
  setModal(false);
  ShowError = WarningBoxOver(this, QString::fromUtf8(kCaption));
  AskYesNo = YesNoQuestionOver(this, QString::fromUtf8(kCaption));
  ChooseFile = [this](const QString& filter) {
    return AskForFileToSaveAs(this, {filter}, window_.Settings().Folder(QStringLiteral("Meshes")))
        .Path;
  };
  estimateTimer_.setSingleShot(true);
  estimateTimer_.setInterval(kEstimateRest);
  connect(&estimateTimer_, &QTimer::timeout, this, [this] { StartEstimate(); });
  Build();
}

MeshExportDialog::~MeshExportDialog() {
  job_.reset();  // cancelled; before the widgets that its reports reach
  if (estimator_.joinable()) estimator_.join();
  for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

void MeshExportDialog::Build() {
  cells_ = new QSpinBox(this);
  cells_->setRange(MeshGrid::kMinCells, MeshGrid::kMaxCells);
  cells_->setValue(kDefaultCells);
  cells_->setSuffix(QStringLiteral(" cells along the longest edge"));
  auto* cellsLabel = new QLabel(QStringLiteral("&Grid:"), this);
  cellsLabel->setBuddy(cells_);
  grid_ = new QLabel(this);

  format_ = new QComboBox(this);
  int rows = 0;
  const MeshFormatRow* table = MeshFormatTable(rows);
  for (int n = 0; n < rows; ++n) {
    format_->addItem(QString::fromLatin1(table[n].Filter), int(table[n].Format));
  }
  auto* formatLabel = new QLabel(QStringLiteral("&Format:"), this);
  formatLabel->setBuddy(format_);
  colours_ = new QCheckBox(QStringLiteral("Vertex &colours from the palette, by depth"), this);

  output_ = new QLineEdit(this);
  output_->setPlaceholderText(QStringLiteral("Type the mesh file's name, or Browse..."));
  auto* outputLabel = new QLabel(QStringLiteral("&Output:"), this);
  outputLabel->setBuddy(output_);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);

  estimate_ = new QLabel(this);
  estimate_->setObjectName(QStringLiteral("estimate"));
  estimate_->setWordWrap(true);
  estimate_->setMinimumWidth(480);
  // Room for the longest estimate and summary, so that the dialog keeps its size as they change.
  estimate_->setMinimumHeight(fontMetrics().lineSpacing() * 2 + 4);
  estimate_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* fields = new QGridLayout;
  fields->addWidget(cellsLabel, 0, 0);
  fields->addWidget(cells_, 0, 1, 1, 2);
  fields->addWidget(new QLabel(QStringLiteral("Size:"), this), 1, 0);
  fields->addWidget(grid_, 1, 1, 1, 2);
  fields->addWidget(formatLabel, 2, 0);
  fields->addWidget(format_, 2, 1, 1, 2);
  fields->addWidget(colours_, 3, 1, 1, 2);
  fields->addWidget(outputLabel, 4, 0);
  fields->addWidget(output_, 4, 1);
  fields->addWidget(browse, 4, 2);
  fields->addWidget(new QLabel(QStringLiteral("Estimate:"), this), 5, 0, Qt::AlignTop);
  fields->addWidget(estimate_, 5, 1, 1, 2);
  fields->setColumnStretch(1, 1);

  export_ = new QPushButton(QStringLiteral("&Export"), this);
  export_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Ca&ncel"), this);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setTextVisible(true);
  progress_->setFormat(QString());
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setWordWrap(true);
  status_->setMinimumHeight(fontMetrics().lineSpacing() * 2 + 4);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* actions = new QHBoxLayout;
  actions->addWidget(export_);
  actions->addWidget(cancel_);
  actions->addWidget(progress_, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  auto* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this,
          [this] { ShowHelpContext(kMeshExportHelpContext, this); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(actions);
  layout->addWidget(status_);
  layout->addWidget(buttons);

  connect(cells_, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
    ShowGrid();
    RefreshEstimate();
  });
  connect(format_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this] { FormatChanged(); });
  connect(colours_, &QCheckBox::toggled, this, [this] { RefreshEstimate(); });
  connect(output_, &QLineEdit::editingFinished, this, [this] {
    MeshFormat named;
    if (FormatOfName(output_->text(), named))
      format_->setCurrentIndex(format_->findData(int(named)));
  });
  connect(browse, &QPushButton::clicked, this, [this] { ChooseOutput(); });
  connect(export_, &QPushButton::clicked, this, [this] { StartExport(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelExport(); });
  FormatChanged();
  ShowGrid();
  UpdateButtons();
}

MeshFormat MeshExportDialog::Format() const {
  return MeshFormat(format_->currentData().toInt());
}

QString MeshExportDialog::OutputPath() const {
  QString text = output_->text().trimmed();
  if (text.startsWith(QStringLiteral("~/"))) text = QDir::homePath() + text.mid(1);
  return text;
}

void MeshExportDialog::FormatChanged() {
  const bool takesColours = RowOf(Format()).TakesColours;
  colours_->setEnabled(takesColours);
  // A name of another mesh format takes the ending of the one chosen.
  const QString name = output_->text();
  MeshFormat named;
  if (FormatOfName(name, named) && named != Format()) {
    output_->setText(name.left(name.size() - Ending(named).size()) + Ending(Format()));
  }
  RefreshEstimate();
}

void MeshExportDialog::ChooseOutput() {
  const QString path = ChooseFile(QString::fromLatin1(RowOf(Format()).Filter));
  if (path.isEmpty()) return;
  window_.Settings().SetFolder(QStringLiteral("Meshes"), QFileInfo(path).absolutePath());
  confirmed_ = path;
  output_->setText(QDir::toNativeSeparators(path));
  MeshFormat named;
  if (FormatOfName(path, named)) format_->setCurrentIndex(format_->findData(int(named)));
}

RenderSettings MeshExportDialog::Settings() const {
  RenderSettings settings;  // as vexalon-render's defaults: every core
  settings.Scene = window_.CurrentScene();
  settings.Table = window_.Image->Table();
  settings.MeshCells = cells_->value();
  settings.MeshColours = colours_->isChecked() && RowOf(Format()).TakesColours;
  return settings;
}

void MeshExportDialog::UpdateButtons() {
  export_->setEnabled(!job_);
  cancel_->setEnabled(bool(job_));
  cells_->setEnabled(!job_);
  format_->setEnabled(!job_);
  output_->setEnabled(!job_);
}

void MeshExportDialog::ShowGrid() {
  MeshGrid grid;
  std::string error;
  const RenderSettings settings = Settings();
  if (!MakeMeshGrid(settings.Scene.Fractal, settings.MeshCells, MeshSettings().Refinement, grid,
                    error)) {
    grid_->setText(Text(error));
    return;
  }
  grid_->setText(QStringLiteral("%1 x %2 x %3 cells")
                     .arg(grid.Cells[0])
                     .arg(grid.Cells[1])
                     .arg(grid.Cells[2]));
}

void MeshExportDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ShowGrid();
  RefreshEstimate();
}

void MeshExportDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Back from the window, whose values may have changed meanwhile.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !job_) {
    ShowGrid();
    RefreshEstimate();
  }
}

void MeshExportDialog::RefreshEstimate() {
  estimate_->setText(QStringLiteral("Working it out..."));
  estimateTimer_.start();
}

QString MeshExportDialog::EstimateText() const {
  return estimate_->text();
}

void MeshExportDialog::StartEstimate() {
  if (estimating_) {
    estimateAgain_ = true;  // this one answers for values that are gone
    return;
  }
  estimating_ = true;
  estimateAgain_ = false;
  const int number = ++estimateNumber_;
  const RenderSettings settings = Settings();
  const MeshFormat format = Format();
  estimator_ = std::thread([this, settings, format, number] {
    EstimateResult result;
    result.Number = number;
    MeshSettings mesh;
    mesh.Cells = settings.MeshCells;
    mesh.Colours = settings.MeshColours;
    mesh.Palette = settings.Table;
    result.Ok = EstimateMesh(settings.Scene.Fractal, mesh, format, result.Estimate, result.Error);
    QMetaObject::invokeMethod(
        this, [this, result] { EstimateDone(result); }, Qt::QueuedConnection);
  });
}

void MeshExportDialog::EstimateDone(const EstimateResult& result) {
  if (estimator_.joinable()) estimator_.join();
  estimating_ = false;
  if (estimateAgain_ || estimateTimer_.isActive() || result.Number != estimateNumber_) {
    if (!estimateTimer_.isActive()) StartEstimate();
    return;
  }
  if (!result.Ok) {
    estimate_->setText(Text(result.Error));
    return;
  }
  const MeshEstimate& e = result.Estimate;
  const bool rough = !e.Exact;
  estimate_->setText(QStringLiteral("%1 triangles and %2 vertices, a file of %3%4, and %5 of "
                                    "memory while it is made")
                         .arg(CountText(e.Triangles, rough), CountText(e.Vertices, rough),
                              rough ? QStringLiteral("about ") : QString(), ByteText(e.FileBytes),
                              QStringLiteral("about ") + ByteText(e.MemoryBytes)));
}

QString MeshExportDialog::ExportPlace() const {
  return QStringLiteral("layer %1 of %2").arg(layersDone_).arg(layers_);
}

bool MeshExportDialog::StartExport() {
  if (job_) return false;
  const QString nothing = QStringLiteral("\nNothing was exported.");
  QString path = OutputPath();
  if (path.isEmpty()) {
    ShowError(QStringLiteral("Type the name of the mesh file under Output, or choose it with "
                             "Browse.") +
              nothing);
    return false;
  }
  MeshFormat named;
  if (QFileInfo(path).suffix().isEmpty()) {
    path += Ending(Format());  // a name alone takes the format chosen
    output_->setText(QDir::toNativeSeparators(path));
  } else if (!FormatOfName(path, named)) {
    ShowError(QStringLiteral("The name \"%1\" ends in .%2, which is no mesh format: give it the "
                             "ending .stl, .ply or .obj.")
                  .arg(QDir::toNativeSeparators(path), QFileInfo(path).suffix()) +
              nothing);
    return false;
  } else if (named != Format()) {
    format_->setCurrentIndex(format_->findData(int(named)));
  }
  if (QFileInfo::exists(path) && QFileInfo(path) != QFileInfo(confirmed_) &&
      !AskYesNo(QStringLiteral("The file \"%1\" exists. Replace it with the mesh?")
                    .arg(QDir::toNativeSeparators(path)))) {
    return false;
  }
  const RenderSettings settings = Settings();
  std::string error;
  MeshGrid grid;
  if (!MakeMeshGrid(settings.Scene.Fractal, settings.MeshCells, MeshSettings().Refinement, grid,
                    error)) {
    ShowError(Text(error) + nothing);
    return false;
  }
  exportPath_ = path;
  cancelling_ = false;
  layers_ = uint64_t(grid.Cells[grid.MarchAxis]) + 1;
  layersDone_ = 0;
  progress_->setRange(0, int(layers_));
  progress_->setValue(0);
  progress_->setFormat(QStringLiteral("%v of %m layers"));
  status_->setText(QStringLiteral("Exporting %1...").arg(QDir::toNativeSeparators(path)));
  timeLeft_.Reset();
  clock_.start();
  // What a job reports reaches the dialog only while it is the job of the dialog.
  const int number = ++jobNumber_;
  job_ = std::make_unique<MeshExportJob>(
      settings, SystemPath(path),
      [this, number](uint64_t done, uint64_t total) {
        QMetaObject::invokeMethod(
            this,
            [this, number, done, total] {
              if (number == jobNumber_ && job_) ShowProgress(done, total);
            },
            Qt::QueuedConnection);
      },
      [this, number](const MeshJobOutcome& outcome) {
        QMetaObject::invokeMethod(
            this,
            [this, number, outcome] {
              if (number == jobNumber_ && job_) ExportEnded(outcome);
            },
            Qt::QueuedConnection);
      });
  UpdateButtons();
  return true;
}

void MeshExportDialog::CancelExport() {
  if (job_) job_->Cancel();
  cancelling_ = bool(job_);
  cancel_->setEnabled(false);
}

void MeshExportDialog::StopExport() {
  if (!job_) return;
  job_.reset();  // cancels and waits: its end, still to be delivered, finds no job of its number
  MeshJobOutcome stopped;
  stopped.Mesh.Status = MeshStatus::Cancelled;
  ExportEnded(stopped);
}

void MeshExportDialog::ShowProgress(uint64_t done, uint64_t total) {
  if (total == 0) return;
  layersDone_ = done;
  layers_ = total;
  progress_->setRange(0, int(total));
  progress_->setValue(int(done));
  const double seconds = double(clock_.elapsed()) / 1000.0;
  const double left = seconds / double(std::max<uint64_t>(done, 1)) * double(total - done);
  status_->setText(QStringLiteral("Exporting %1: about %2 left")
                       .arg(QDir::toNativeSeparators(exportPath_),
                            Text(DurationText(timeLeft_.Update(left, seconds)))));
}

void MeshExportDialog::ExportEnded(const MeshJobOutcome& outcome) {
  job_.reset();
  cancelling_ = false;
  lastOutcome_ = outcome;
  hasExported_ = true;
  const MeshOutcome& mesh = outcome.Mesh;
  const QString path = QDir::toNativeSeparators(exportPath_);
  switch (mesh.Status) {
    case MeshStatus::Written: {
      const MeshSummary& s = mesh.Summary;
      progress_->setValue(progress_->maximum());
      status_->setText(
          QStringLiteral("Written %1 in %2: %3 triangles, %4 vertices, enclosed volume %5")
              .arg(path, Text(DurationText(outcome.Seconds)), CountText(s.Triangles, false),
                   CountText(s.Vertices, false), QString::number(s.Volume, 'g', 6)));
      break;
    }
    case MeshStatus::Cancelled:
      progress_->setValue(0);
      status_->setText(QStringLiteral("Cancelled: nothing was written"));
      break;
    case MeshStatus::Refused:
    case MeshStatus::Failed:
      progress_->setValue(0);
      status_->setText(QStringLiteral("Not exported: nothing was written"));
      ShowError(QStringLiteral("The mesh \"%1\" was not exported: %2.\nNothing was written.")
                    .arg(path, Text(mesh.Message)));
      break;
  }
  UpdateButtons();
}

void MeshExportDialog::reject() {
  // Closing asks about an export that runs, not one already being cancelled.
  if (job_ && !cancelling_ &&
      !AskYesNo(QStringLiteral("The mesh is being exported (%1). Stop the export? "
                               "Nothing of it is written.")
                    .arg(ExportPlace()))) {
    return;
  }
  CancelExport();
  QDialog::reject();
}

}  // namespace vexalon
