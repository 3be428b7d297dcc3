// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/animation_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "desktop/file_dialogs.h"
#include "desktop/main_window.h"
#include "image/smooth_colour.h"
#include "jobs/duration_text.h"
#include "jobs/key_folder.h"
#include "jobs/smooth_renderer.h"
#include "params/parameter_file.h"

namespace vexalon {

namespace {

const char kCaption[] = "Animation";
constexpr int kThumbnailWidth = 96;
constexpr int kPreviewInterval = 40;               // ms: 25 frames a second at most
constexpr std::size_t kPreviewBudget = 64u << 20;  // bytes of preview frames kept for the loop
constexpr int kPreviewCacheFrames = 1 << 20;
constexpr int kProgressSteps = 10000;  // of the whole animation

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

AnimationDialog::AnimationDialog(VexalonWindow& window)
    : QDialog(&window), window_(window), thumbnails_(this), previewPictures_(this) {
  setWindowTitle(QString::fromUtf8(kCaption));
  setModal(false);
  ShowError = [this](const QString& text) {
    QMessageBox::warning(this, QString::fromUtf8(kCaption), text);
  };
  AskYesNo = [this](const QString& text) {
    return QMessageBox::question(this, QString::fromUtf8(kCaption), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  ChooseFolder = [this](const QString& caption) {
    QFileDialog dialog(this, caption);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
  };
  RunPreviewClock = [this](bool run) {
    if (run) {
      previewTimer_.start();
    } else {
      previewTimer_.stop();
    }
  };
  Build();
  previewTimer_.setInterval(kPreviewInterval);
  connect(&previewTimer_, &QTimer::timeout, this, [this] { PreviewTick(); });
  KeysChanged();
}

AnimationDialog::~AnimationDialog() {
  job_.reset();  // before the widgets that its reports reach
  previewTimer_.stop();
  // The widgets outlive this part of the dialog: what they signal while they go reaches nothing.
  for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

void AnimationDialog::Build() {
  keys_ = new QListWidget(this);
  keys_->setObjectName(QStringLiteral("keyframes"));
  keys_->setViewMode(QListView::ListMode);
  keys_->setIconSize(ThumbnailSize());
  keys_->setMinimumWidth(kThumbnailWidth * 2 + 40);
  connect(keys_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });

  remove_ = new QPushButton(QStringLiteral("Remove"), this);
  up_ = new QPushButton(QStringLiteral("Move &Up"), this);
  down_ = new QPushButton(QStringLiteral("Move &Down"), this);
  show_ = new QPushButton(QStringLiteral("Sho&w"), this);
  replace_ = new QPushButton(QStringLiteral("Replace with current view"), this);
  saveKeys_ = new QPushButton(QStringLiteral("Save &Keys..."), this);
  openKeys_ = new QPushButton(QStringLiteral("Op&en Keys..."), this);
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveKey(); });
  connect(up_, &QPushButton::clicked, this, [this] { MoveKey(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { MoveKey(1); });
  connect(show_, &QPushButton::clicked, this, [this] { ShowKey(); });
  connect(replace_, &QPushButton::clicked, this, [this] { ReplaceKey(); });
  connect(saveKeys_, &QPushButton::clicked, this, [this] { SaveKeys(); });
  connect(openKeys_, &QPushButton::clicked, this, [this] { OpenKeys(); });
  auto* keyButtons = new QVBoxLayout;
  for (QPushButton* button : {remove_, up_, down_, show_, replace_}) keyButtons->addWidget(button);
  keyButtons->addStretch();
  keyButtons->addWidget(saveKeys_);
  keyButtons->addWidget(openKeys_);
  auto* keyRow = new QHBoxLayout;
  keyRow->addWidget(keys_, 1);
  keyRow->addLayout(keyButtons);

  frames_ = new QSpinBox(this);
  frames_->setRange(1, 999999999);
  frames_->setValue(60);
  auto* framesLabel = new QLabel(QStringLiteral("&Frames:"), this);
  framesLabel->setBuddy(frames_);
  curve_ = new QCheckBox(QStringLiteral("&Smooth curve"), this);
  samples_ = new QComboBox(this);
  samples_->addItem(QStringLiteral("Off"), 0);
  for (int n = 2; n <= kMaxSupersample; ++n) {
    samples_->addItem(QStringLiteral("%1 x %1").arg(n), n);
  }
  auto* samplesLabel = new QLabel(QStringLiteral("Sa&mples per pixel:"), this);
  samplesLabel->setBuddy(samples_);
  output_ = new QLineEdit(this);
  output_->setPlaceholderText(QDir::homePath() + QStringLiteral("/frames/f_%04d.png"));
  auto* outputLabel = new QLabel(QStringLiteral("&Output:"), this);
  outputLabel->setBuddy(output_);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  size_ = new QLabel(this);
  connect(frames_, qOverload<int>(&QSpinBox::valueChanged), this, [this] { RestartPreview(); });
  connect(curve_, &QCheckBox::toggled, this, [this] { RestartPreview(); });
  connect(browse, &QPushButton::clicked, this, [this] { ChooseOutputFolder(); });

  auto* settings = new QGridLayout;
  settings->addWidget(framesLabel, 0, 0);
  settings->addWidget(frames_, 0, 1);
  settings->addWidget(curve_, 0, 2);
  settings->addWidget(samplesLabel, 1, 0);
  settings->addWidget(samples_, 1, 1);
  settings->addWidget(outputLabel, 2, 0);
  settings->addWidget(output_, 2, 1, 1, 2);
  settings->addWidget(browse, 2, 3);
  settings->addWidget(new QLabel(QStringLiteral("Size:"), this), 3, 0);
  settings->addWidget(size_, 3, 1, 1, 3);
  settings->setColumnStretch(2, 1);

  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("preview"));
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::StyledPanel);
  previewButton_ = new QPushButton(QStringLiteral("&Preview"), this);
  previewButton_->setCheckable(true);
  render_ = new QPushButton(QStringLiteral("&Render"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  progress_ = new QProgressBar(this);
  progress_->setTextVisible(true);
  progress_->setRange(0, kProgressSteps);
  progress_->setValue(0);
  progress_->setFormat(QString());
  timeLeft_ = new QLabel(this);
  connect(previewButton_, &QPushButton::toggled, this, [this](bool on) { TogglePreview(on); });
  connect(render_, &QPushButton::clicked, this, [this] { StartRender(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelRender(); });
  auto* actions = new QHBoxLayout;
  actions->addWidget(previewButton_);
  actions->addWidget(render_);
  actions->addWidget(cancel_);
  actions->addWidget(progress_, 1);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(keyRow, 1);
  layout->addLayout(settings);
  layout->addWidget(preview_, 0, Qt::AlignHCenter);
  layout->addLayout(actions);
  layout->addWidget(timeLeft_);
  layout->addWidget(close);
  ImageSizeChanged();
}

QSize AnimationDialog::FrameSize() const {
  return window_.Image ? QSize(window_.Image->Width(), window_.Image->Height()) : QSize(1, 1);
}

QSize AnimationDialog::ThumbnailSize() const {
  const QSize frame = FrameSize();
  return {kThumbnailWidth, std::max(1, kThumbnailWidth * frame.height() / frame.width())};
}

FrameCurve AnimationDialog::Curve() const {
  return curve_->isChecked() ? FrameCurve::CatmullRom : FrameCurve::Linear;
}

int AnimationDialog::Supersample() const {
  return samples_->currentData().toInt();
}

std::string AnimationDialog::Pattern() const {
  QString text = output_->text();
  if (text.startsWith(QStringLiteral("~/"))) text = QDir::homePath() + text.mid(1);
  return SystemPath(text);
}

int AnimationDialog::SelectedRow() const {
  return keys_->currentRow();
}

void AnimationDialog::KeysChanged() {
  FillList(SelectedRow());
  RestartPreview();  // a playing preview shows the new keys from its next frame
}

void AnimationDialog::ImageSizeChanged() {
  const QSize frame = FrameSize();
  size_->setText(
      QStringLiteral("%1 x %2 (the window's image size)").arg(frame.width()).arg(frame.height()));
  const QSize quarter(std::max(1, frame.width() / 4), std::max(1, frame.height() / 4));
  preview_->setFixedSize(quarter + QSize(4, 4));
  if (keys_->iconSize() != ThumbnailSize()) {
    keys_->setIconSize(ThumbnailSize());
    FillList(SelectedRow());
  }
  RestartPreview();
}

void AnimationDialog::UpdateButtons() {
  const int count = int(window_.Keyframes().size());
  const int row = SelectedRow();
  const bool selected = row >= 0 && row < count;
  remove_->setEnabled(selected);
  up_->setEnabled(selected && row > 0);
  down_->setEnabled(selected && row + 1 < count);
  show_->setEnabled(selected);
  replace_->setEnabled(selected);
  const bool enough = count >= 2;
  render_->setEnabled(enough && !job_);
  previewButton_->setEnabled(enough);
  if (!enough && previewButton_->isChecked()) previewButton_->setChecked(false);
  saveKeys_->setEnabled(enough);
  cancel_->setEnabled(bool(job_));
}

void AnimationDialog::FillList(int selectRow) {
  const std::vector<SceneRecord>& keys = window_.Keyframes();
  const QSize icon = ThumbnailSize();
  QPixmap blank(icon);
  blank.fill(Qt::lightGray);
  keys_->clear();
  for (std::size_t n = 0; n < keys.size(); ++n) {
    const std::string id = WriteParameters("", keys[n].Fractal) + std::to_string(icon.width()) +
                           "x" + std::to_string(icon.height());
    const auto cached = thumbnailCache_.find(id);
    const bool ready = cached != thumbnailCache_.end() && !cached->second.isNull();
    auto* item =
        new QListWidgetItem(ready ? QIcon(QPixmap::fromImage(cached->second)) : QIcon(blank),
                            QStringLiteral("Key %1").arg(n + 1), keys_);
    item->setData(Qt::UserRole, Text(id));
    if (cached == thumbnailCache_.end()) {
      thumbnailCache_[id] = QImage();  // asked for once
      thumbnails_.Request(keys[n].Fractal, icon.width(), icon.height(),
                          [this, id](const QImage& picture) {
                            thumbnailCache_[id] = picture;
                            for (int row = 0; row < keys_->count(); ++row) {
                              QListWidgetItem* shown = keys_->item(row);
                              if (shown->data(Qt::UserRole).toString() == Text(id)) {
                                shown->setIcon(QIcon(QPixmap::fromImage(picture)));
                              }
                            }
                          });
    }
  }
  if (!keys.empty()) keys_->setCurrentRow(std::clamp(selectRow, 0, int(keys.size()) - 1));
  UpdateButtons();
}

void AnimationDialog::ChangeKeys(const std::function<void(std::vector<SceneRecord>&)>& change,
                                 int selectRow) {
  change(window_.Keyframes());
  FillList(selectRow);
  RestartPreview();
}

void AnimationDialog::RemoveKey() {
  const int row = SelectedRow();
  if (row < 0) return;
  ChangeKeys([row](std::vector<SceneRecord>& keys) { keys.erase(keys.begin() + row); }, row);
}

void AnimationDialog::MoveKey(int by) {
  const int row = SelectedRow();
  const int to = row + by;
  if (row < 0 || to < 0 || to >= int(window_.Keyframes().size())) return;
  ChangeKeys([row, to](std::vector<SceneRecord>& keys) { std::swap(keys[row], keys[to]); }, to);
}

void AnimationDialog::ShowKey() {
  const int row = SelectedRow();
  if (row < 0) return;
  const SceneRecord key = window_.Keyframes()[std::size_t(row)];
  window_.ShowView(key);  // may calculate here, in the window's way
}

void AnimationDialog::ReplaceKey() {
  const int row = SelectedRow();
  if (row < 0) return;
  const SceneRecord view = window_.CurrentView();
  ChangeKeys([row, view](std::vector<SceneRecord>& keys) { keys[std::size_t(row)] = view; }, row);
}

void AnimationDialog::ChooseOutputFolder() {
  const QString folder = ChooseFolder(QStringLiteral("Folder of the frames"));
  if (folder.isEmpty()) return;
  // The name of the frames stays; a name without a frame number gets one.
  QString name = QFileInfo(output_->text()).fileName();
  if (!name.contains(QLatin1Char('%'))) name = QStringLiteral("f_%04d.png");
  output_->setText(QDir(folder).filePath(name));
}

void AnimationDialog::SaveKeys() {
  if (window_.Keyframes().size() < 2) return;
  // render.sh writes where Render writes ("~/" the home folder); without a name of their own
  // the frames go beside the keys. What Render would refuse, render.sh would: nothing is saved.
  const std::string pattern =
      output_->text().trimmed().isEmpty() ? std::string("frames/f_%04d.png") : Pattern();
  AnimationFrames frames(window_.Keyframes(), frames_->value(), Curve());
  if (!CheckFrames(frames, pattern, QStringLiteral("\nNothing was saved."))) return;
  const QString folder = ChooseFolder(QStringLiteral("Save Keys into the folder"));
  if (folder.isEmpty()) return;
  const std::string path = SystemPath(folder);
  AnimationScriptSettings script;
  script.Keys = window_.Keyframes().size();
  script.Frames = frames_->value();
  script.Curve = Curve();
  script.Width = FrameSize().width();
  script.Height = FrameSize().height();
  script.Supersample = Supersample();
  script.Pattern = pattern;
  IoResult saved = SaveKeyFolder(path, window_.Keyframes());
  if (saved) saved = SaveAnimationScript(path, script);
  if (!saved) {
    ShowError(FailureText(saved) + QStringLiteral("\nThe keys were not all saved."));
    return;
  }
  timeLeft_->setText(QStringLiteral("Saved %1 keys and render.sh in %2")
                         .arg(script.Keys)
                         .arg(QDir::toNativeSeparators(folder)));
}

void AnimationDialog::OpenKeys() {
  const QString folder = ChooseFolder(QStringLiteral("Open the keys of the folder"));
  if (folder.isEmpty()) return;
  std::vector<SceneRecord> keys;
  std::string error;
  if (!LoadKeyFolder(SystemPath(folder), keys, error)) {
    ShowError(Text(error) + QStringLiteral("\nThe keyframes stay as they were."));
    return;
  }
  const std::size_t count = window_.Keyframes().size();
  if (count > 0 && !AskYesNo(QStringLiteral("Replace the %1 keyframes with the %2 keys of %3?")
                                 .arg(count)
                                 .arg(keys.size())
                                 .arg(QDir::toNativeSeparators(folder)))) {
    return;
  }
  ChangeKeys([&keys](std::vector<SceneRecord>& list) { list = std::move(keys); }, 0);
}

void AnimationDialog::TogglePreview(bool on) {
  previewing_ = on;
  if (!on) {
    RunPreviewClock(false);
    previewPictures_.Clear();
    previewWaiting_ = false;
    return;
  }
  RestartPreview();
  RunPreviewClock(true);
}

void AnimationDialog::RestartPreview() {
  previewPictures_.Clear();
  previewCache_.assign(std::size_t(std::min(frames_->value(), kPreviewCacheFrames)), QImage());
  previewBytes_ = 0;
  previewFrame_ = 0;
  previewWaiting_ = false;
}

void AnimationDialog::PreviewTick() {
  const std::vector<SceneRecord>& keys = window_.Keyframes();
  const int frames = frames_->value();
  if (previewWaiting_ || keys.size() < 2 || frames < 1) return;
  if (previewCache_.size() != std::size_t(std::min(frames, kPreviewCacheFrames))) RestartPreview();
  const int frame = previewFrame_ % frames;
  const auto show = [this, frame, frames](const QImage& picture) {
    previewShown_ = picture;
    preview_->setPixmap(QPixmap::fromImage(picture));
    previewFrame_ = (frame + 1) % frames;
  };
  if (std::size_t(frame) < previewCache_.size() && !previewCache_[std::size_t(frame)].isNull()) {
    show(previewCache_[std::size_t(frame)]);
    return;
  }
  const QSize frameSize = FrameSize();
  const QSize quarter(std::max(1, frameSize.width() / 4), std::max(1, frameSize.height() / 4));
  const ParameterRecord record = AnimationFrames(keys, frames, Curve()).Record(frame);
  previewWaiting_ = true;
  previewPictures_.Request(
      record, quarter.width(), quarter.height(), [this, frame, show](const QImage& picture) {
        previewWaiting_ = false;
        const std::size_t bytes = std::size_t(picture.sizeInBytes());
        if (std::size_t(frame) < previewCache_.size() && previewBytes_ + bytes <= kPreviewBudget) {
          previewCache_[std::size_t(frame)] = picture;
          previewBytes_ += bytes;
        }
        show(picture);
      });
}

void AnimationDialog::hideEvent(QHideEvent* event) {
  previewButton_->setChecked(false);  // no preview runs unseen; a render goes on
  QDialog::hideEvent(event);
}

bool AnimationDialog::CheckFrames(AnimationFrames& frames, const std::string& pattern,
                                  const QString& outcome) {
  std::string error;
  const QSize size = FrameSize();
  if ((Supersample() > 0 && !CheckSmoothSize(size.width(), size.height(), Supersample(), error)) ||
      !frames.SetPictures(pattern, error)) {
    ShowError(Text(error) + outcome);
    return false;
  }
  return true;
}

bool AnimationDialog::ReadyToRender(AnimationFrames& frames) {
  if (output_->text().trimmed().isEmpty()) {
    ShowError(
        QStringLiteral("Type the name of the frame files under Output, with the frame "
                       "number as %d or %0Wd (say f_%04d.png), or choose their folder with "
                       "Browse.\nNothing was rendered."));
    return false;
  }
  if (!CheckFrames(frames, Pattern(), QStringLiteral("\nNothing was rendered."))) return false;
  for (const int64_t frame : {int64_t(0), frames.Frames() - 1}) {
    const QString folder = QFileInfo(Text(frames.PicturePath(frame))).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
      ShowError(QStringLiteral("The folder \"%1\" cannot be made.\nNothing was rendered.")
                    .arg(QDir::toNativeSeparators(folder)));
      return false;
    }
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vexalon-XXXXXX")));
    if (!probe.open()) {
      ShowError(QStringLiteral("The folder \"%1\" cannot be written: %2\nNothing was rendered.")
                    .arg(QDir::toNativeSeparators(folder), probe.errorString()));
      return false;
    }
  }
  return true;
}

void AnimationDialog::StartRender() {
  if (job_ || window_.Keyframes().size() < 2) return;
  AnimationFrames frames(window_.Keyframes(), frames_->value(), Curve());
  if (!ReadyToRender(frames)) return;
  RenderSettings settings;  // as vexalon-render's defaults: every core, the plain scan
  settings.Width = FrameSize().width();
  settings.Height = FrameSize().height();
  settings.Samples = Supersample();
  progress_->setRange(0, kProgressSteps);
  ShowProgress({0, frames.Frames(), 0, -1});
  job_ = std::make_unique<AnimationRenderJob>(
      std::move(frames), settings,
      [this](const AnimationJobStatus& status) {
        QMetaObject::invokeMethod(
            this, [this, status] { ShowProgress(status); }, Qt::QueuedConnection);
      },
      [this](const AnimationJobOutcome& outcome) {
        QMetaObject::invokeMethod(
            this, [this, outcome] { RenderEnded(outcome); }, Qt::QueuedConnection);
      });
  UpdateButtons();
}

void AnimationDialog::CancelRender() {
  if (job_) job_->Cancel();
  cancel_->setEnabled(false);
}

void AnimationDialog::ShowProgress(const AnimationJobStatus& status) {
  if (!job_ && status.Rendered > 0) return;  // a report that came after the end
  const int64_t frame = std::min(status.Rendered + 1, status.Frames);
  const double done =
      (double(status.Rendered) + status.Share) / double(std::max<int64_t>(status.Frames, 1));
  progress_->setValue(int(done * kProgressSteps));
  progress_->setFormat(QStringLiteral("Frame %1 of %2").arg(frame).arg(status.Frames));
  timeLeft_->setText(
      status.SecondsLeft < 0
          ? QStringLiteral("Time left: estimated after the first frame")
          : QStringLiteral("About %1 left").arg(Text(DurationText(status.SecondsLeft))));
}

void AnimationDialog::RenderEnded(const AnimationJobOutcome& outcome) {
  job_.reset();
  lastOutcome_ = outcome;
  hasRendered_ = true;
  const int64_t frames = frames_->value();
  if (!outcome.Result) {
    timeLeft_->setText(QStringLiteral("Stopped: %1 frames written").arg(outcome.Written));
    ShowError(FailureText(outcome.Result) +
              QStringLiteral("\nThe frames written before are complete."));
  } else if (outcome.Cancelled) {
    timeLeft_->setText(
        QStringLiteral("Cancelled: %1 frames written, each complete").arg(outcome.Written));
  } else {
    progress_->setValue(progress_->maximum());
    progress_->setFormat(QStringLiteral("Frame %1 of %1").arg(frames));
    timeLeft_->setText(QStringLiteral("%1 frames written in %2")
                           .arg(outcome.Written)
                           .arg(Text(DurationText(outcome.Seconds))));
  }
  UpdateButtons();
}

}  // namespace vexalon
