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
#include <QMetaObject>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/file_name.h"
#include "desktop/file_dialogs.h"
#include "desktop/main_window.h"
#include "desktop/message_prompts.h"
#include "image/smooth_colour.h"
#include "jobs/duration_text.h"
#include "jobs/frame_pattern.h"
#include "jobs/key_folder.h"
#include "jobs/output_formats.h"
#include "jobs/smooth_renderer.h"
#include "jobs/video_encoder.h"
#include "params/parameter_file.h"

namespace vexalon {

namespace {

const char kCaption[] = "Animation";
constexpr int kThumbnailWidth = 96;
constexpr int kThumbnailHeight = 72;  // the thumbnails' box: each fits in it with its shape
constexpr int kPreviewInterval = 40;  // ms: 25 frames a second at most
constexpr std::size_t kPreviewBudget = 64u << 20;  // bytes of preview frames kept for the loop
constexpr int kPreviewCacheFrames = 1 << 20;
constexpr int kProgressSteps = 10000;  // of the whole animation

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// The size of a picture of `shape`'s proportions that fills as much of `box` as it can.
QSize Fitted(const QSize& shape, const QSize& box) {
  return shape.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Makes the folder and those above it; false with the system's reason when it cannot.
bool MakeFolder(const QString& folder, QString& reason) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(SystemPath(folder)), error);
  if (!error && QFileInfo(folder).isDir()) return true;
  reason = error ? QString::fromLocal8Bit(error.message().c_str())
                 : QStringLiteral("something that is no folder stands in its way");
  return false;
}

}  // namespace

AnimationDialog::AnimationDialog(VexalonWindow& window)
    : QDialog(&window), window_(window), thumbnails_(this), previewPictures_(this) {
  setWindowTitle(QString::fromUtf8(kCaption));
  setModal(false);
  ShowError = WarningBoxOver(this, QString::fromUtf8(kCaption));
  AskYesNo = YesNoQuestionOver(this, QString::fromUtf8(kCaption));
  ChooseFolder = [this](const QString& caption) {
    QFileDialog dialog(this, caption);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString last = window_.Settings().Folder(askedKind_);
    if (!last.isEmpty()) dialog.setDirectory(last);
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
  keys_->setIconSize(QSize(kThumbnailWidth, kThumbnailHeight));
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
  // A hint, not a name: Render asks for one until it is typed or chosen.
  output_->setPlaceholderText(
      QStringLiteral("Type a name with %04d for the frame number, or "
                     "Browse..."));
  auto* outputLabel = new QLabel(QStringLiteral("&Output:"), this);
  outputLabel->setBuddy(output_);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  // A video's: its frames a second and its quality, as vexalon-render's --fps and --quality.
  rate_ = new QSpinBox(this);
  rate_->setRange(1, kMostFrameRate);
  rate_->setSuffix(QStringLiteral(" frames a second"));
  auto* rateLabel = new QLabel(QStringLiteral("Frame r&ate:"), this);
  rateLabel->setBuddy(rate_);
  quality_ = new QSpinBox(this);
  quality_->setRange(0, kBestVideoQuality);
  quality_->setToolTip(QStringLiteral("0: the smallest file, 100: the best picture"));
  auto* qualityLabel = new QLabel(QStringLiteral("&Quality:"), this);
  qualityLabel->setBuddy(quality_);
  size_ = new QLabel(this);
  connect(output_, &QLineEdit::textChanged, this, [this] { UpdateVideoFields(); });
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
  settings->addWidget(rateLabel, 3, 0);
  settings->addWidget(rate_, 3, 1);
  auto* qualityRow = new QHBoxLayout;
  qualityRow->addWidget(qualityLabel);
  qualityRow->addWidget(quality_);
  qualityRow->addStretch();
  settings->addLayout(qualityRow, 3, 2, 1, 2);
  settings->addWidget(new QLabel(QStringLiteral("Size:"), this), 4, 0);
  settings->addWidget(size_, 4, 1, 1, 3);
  settings->setColumnStretch(2, 1);

  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("preview"));
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::StyledPanel);
  // The box keeps its size whatever the frames' size; the frames are fitted into it.
  preview_->setFixedSize(PreviewBox() + QSize(4, 4));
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

  const AnimationFields& kept = window_.Settings().Animation;
  frames_->setValue(kept.Frames);
  curve_->setChecked(kept.SmoothCurve);
  samples_->setCurrentIndex(std::max(0, samples_->findData(kept.Samples)));
  output_->setText(kept.Output);
  rate_->setValue(kept.FrameRate);
  quality_->setValue(kept.Quality);
  UpdateVideoFields();
  ImageSizeChanged();
  // Its size is its own, not the frames': it fits the screen whatever the image size.
  const QScreen* screen = window_.screen();
  const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(1024, 768);
  resize(sizeHint().boundedTo(room));
}

QSize AnimationDialog::PreviewBox() {
  return {320, 240};
}

AnimationFields AnimationDialog::Fields() const {
  return {frames_->value(), curve_->isChecked(), Supersample(),
          output_->text(),  rate_->value(),      quality_->value()};
}

QString AnimationDialog::RenderPlace() const {
  const int64_t frame = std::min(lastStatus_.Rendered + 1, lastStatus_.Frames);
  return QStringLiteral("frame %1 of %2").arg(frame).arg(lastStatus_.Frames);
}

QString AnimationDialog::AskFolder(const QString& caption, const QString& kind) {
  askedKind_ = kind;
  const QString folder = ChooseFolder(caption);
  window_.Settings().SetFolder(kind, folder);
  return folder;
}

QSize AnimationDialog::FrameSize() const {
  return window_.Image ? QSize(window_.Image->Width(), window_.Image->Height()) : QSize(1, 1);
}

QSize AnimationDialog::ThumbnailSize() const {
  return Fitted(FrameSize(), QSize(kThumbnailWidth, kThumbnailHeight));
}

QSize AnimationDialog::PreviewSize() const {
  return Fitted(FrameSize(), PreviewBox()).boundedTo(FrameSize());
}

void AnimationDialog::ShowPreviewPicture(const QImage& picture) {
  previewShown_ = picture;
  const QSize shown = Fitted(picture.size(), PreviewBox());
  preview_->setPixmap(QPixmap::fromImage(
      picture.size() == shown
          ? picture
          : picture.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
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

bool AnimationDialog::VideoOutput(VideoFormat* format) const {
  const std::string name = Pattern();
  OutputFormat row;
  FramePattern numbered;
  std::string error;
  if (!OutputFormatOf(name, row, error) || row.Kind != OutputKind::Video ||
      numbered.Parse(name, error)) {
    return false;
  }
  if (format) *format = row.Video;
  return true;
}

void AnimationDialog::UpdateVideoFields() {
  const bool video = VideoOutput();
  rate_->setEnabled(video);
  quality_->setEnabled(video);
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
  // The thumbnails' shape follows the frames'.
  thumbnailCache_.clear();
  FillList(SelectedRow());
  preview_->clear();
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
    const std::string id = WriteScene("", keys[n]) + std::to_string(icon.width()) + "x" +
                           std::to_string(icon.height());
    const auto cached = thumbnailCache_.find(id);
    const bool ready = cached != thumbnailCache_.end() && !cached->second.isNull();
    auto* item =
        new QListWidgetItem(ready ? QIcon(QPixmap::fromImage(cached->second)) : QIcon(blank),
                            QStringLiteral("Key %1").arg(n + 1), keys_);
    item->setData(Qt::UserRole, Text(id));
    if (cached == thumbnailCache_.end()) {
      thumbnailCache_[id] = QImage();  // asked for once
      thumbnails_.Request(keys[n], icon.width(), icon.height(), [this, id](const QImage& picture) {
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
  const QString folder =
      AskFolder(QStringLiteral("Folder of the frames"), QStringLiteral("Frames"));
  if (folder.isEmpty()) return;
  // The name of the frames, or of the video, stays; a name without a frame number gets one.
  QString name = QFileInfo(output_->text()).fileName();
  if (!name.contains(QLatin1Char('%')) && !VideoOutput()) name = QStringLiteral("f_%04d.png");
  output_->setText(QDir(folder).filePath(name));
}

bool AnimationDialog::SaveKeys() {
  if (window_.Keyframes().size() < 2) return false;
  // render.sh writes where Render writes ("~/" the home folder); without a name of their own
  // the frames go beside the keys. What Render would refuse, render.sh would: nothing is saved.
  const std::string pattern =
      output_->text().trimmed().isEmpty() ? std::string("frames/f_%04d.png") : Pattern();
  AnimationFrames frames(window_.Keyframes(), frames_->value(), Curve());
  if (!CheckFrames(frames, pattern, QStringLiteral("\nNothing was saved."))) return false;
  const QString folder =
      AskFolder(QStringLiteral("Save Keys into the folder"), QStringLiteral("Keys"));
  if (folder.isEmpty()) return false;
  const std::string path = SystemPath(folder);
  AnimationScriptSettings script;
  script.Keys = window_.Keyframes().size();
  script.Frames = frames_->value();
  script.Curve = Curve();
  script.Width = FrameSize().width();
  script.Height = FrameSize().height();
  script.Supersample = Supersample();
  // render.sh writes beside itself unless told otherwise; where Render writes is its option.
  script.Pattern = PatternBesideKeys(pattern);
  if (!output_->text().trimmed().isEmpty()) {
    script.WindowPattern = SystemPath(QFileInfo(Text(pattern)).absoluteFilePath());
  }
  script.Output = SystemPath(output_->text());
  script.FrameRate = rate_->value();
  script.Quality = quality_->value();
  IoResult saved = SaveKeyFolder(path, window_.Keyframes());
  if (saved) saved = SaveAnimationScript(path, script);
  if (!saved) {
    ShowError(FailureText(saved) + QStringLiteral("\nThe keys were not all saved."));
    return false;
  }
  window_.KeyframesSaved();
  timeLeft_->setText(QStringLiteral("Saved %1 keys and render.sh in %2")
                         .arg(script.Keys)
                         .arg(QDir::toNativeSeparators(folder)));
  return true;
}

void AnimationDialog::OpenKeys() {
  const QString folder =
      AskFolder(QStringLiteral("Open the keys of the folder"), QStringLiteral("Keys"));
  if (!folder.isEmpty()) OpenKeysFrom(folder);
}

bool AnimationDialog::OpenKeysFrom(const QString& folder) {
  std::vector<SceneRecord> keys;
  std::string error;
  if (!LoadKeyFolder(SystemPath(folder), keys, error)) {
    ShowError(Text(error) + QStringLiteral("\nThe keyframes stay as they were."));
    return false;
  }
  const std::size_t count = window_.Keyframes().size();
  if (count > 0 && !AskYesNo(QStringLiteral("Replace the %1 keyframes with the %2 keys of %3?")
                                 .arg(count)
                                 .arg(keys.size())
                                 .arg(QDir::toNativeSeparators(folder)))) {
    return false;
  }
  ChangeKeys([&keys](std::vector<SceneRecord>& list) { list = std::move(keys); }, 0);
  window_.KeyframesSaved();
  AnimationScriptSettings kept;
  kept.Keys = window_.Keyframes().size();
  if (LoadAnimationSettings(SystemPath(folder), kept)) TakeSettings(kept, folder);
  return true;
}

void AnimationDialog::TakeSettings(const AnimationScriptSettings& kept, const QString& folder) {
  frames_->setValue(int(std::min<long long>(kept.Frames, frames_->maximum())));
  curve_->setChecked(kept.Curve == FrameCurve::CatmullRom);
  samples_->setCurrentIndex(std::max(0, samples_->findData(kept.Supersample)));
  // Keys saved without a name of their own keep the one typed here.
  if (!kept.Output.empty()) output_->setText(Text(kept.Output));
  rate_->setValue(kept.FrameRate);
  quality_->setValue(kept.Quality);
  QString said = QStringLiteral("Opened %1 keys of %2: %3 frames")
                     .arg(kept.Keys)
                     .arg(QDir::toNativeSeparators(folder))
                     .arg(frames_->value());
  if (FrameSize() != QSize(kept.Width, kept.Height) &&
      !window_.UseImageSize(kept.Width, kept.Height)) {
    said += QStringLiteral(
                "; they were saved at %1 x %2, and the image stays %3 x %4 until "
                "the calculation has ended")
                .arg(kept.Width)
                .arg(kept.Height)
                .arg(FrameSize().width())
                .arg(FrameSize().height());
  } else {
    said += QStringLiteral(" of %1 x %2").arg(kept.Width).arg(kept.Height);
  }
  timeLeft_->setText(said + QStringLiteral("."));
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
    ShowPreviewPicture(picture);
    previewFrame_ = (frame + 1) % frames;
  };
  if (std::size_t(frame) < previewCache_.size() && !previewCache_[std::size_t(frame)].isNull()) {
    show(previewCache_[std::size_t(frame)]);
    return;
  }
  const QSize size = PreviewSize();
  const SceneRecord scene = AnimationFrames(keys, frames, Curve()).Scene(frame);
  previewWaiting_ = true;
  previewPictures_.Request(
      scene, size.width(), size.height(), [this, frame, show](const QImage& picture) {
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

QString AnimationDialog::PatternProblem(const std::string& text) const {
  FramePattern pattern;
  OutputFormat format;
  std::string error;
  const bool parsed = pattern.Parse(text, error);
  if (parsed && OutputFormatOf(text, format, error)) return QString();
  // Put together, not formatted: the texts hold % signs of their own.
  const QString typed = output_->text().trimmed();
  const QString name = QStringLiteral("The frame file name \"") +
                       QDir::toNativeSeparators(typed.isEmpty() ? Text(text) : typed) +
                       QStringLiteral("\"");
  if (parsed) {
    QString endings;
    for (const OutputFormat& row : OutputFormats()) {
      endings += (endings.isEmpty() ? QString() : QStringLiteral(" or ")) +
                 QString::fromLatin1(row.Ending);
    }
    return name + QStringLiteral(" ends in \"") + Text(EndingOf(text)) +
           QStringLiteral("\", which is no picture format: end it in ") + endings +
           QStringLiteral(", or leave the ending out for PNG files.");
  }
  switch (pattern.LastFault()) {
    case FramePattern::Fault::BadPercent:
      return name + QStringLiteral(
                        " holds a % sign that is no frame number. Write the frame "
                        "number as %d or %0Wd (say %04d), and a % sign as %%.");
    case FramePattern::Fault::TwoNumbers:
      return name + QStringLiteral(" holds more than one frame number; it may hold only one.");
    default:
      return name + QStringLiteral(
                        " has no frame number in it: it needs the frame number as %d "
                        "or %0Wd, say f_%04d.png.");
  }
}

bool AnimationDialog::CheckFrames(AnimationFrames& frames, const std::string& pattern,
                                  const QString& outcome) {
  const QSize size = FrameSize();
  const int n = Supersample();
  std::string error;
  if (n > 0 && !CheckSmoothSize(size.width(), size.height(), n, error)) {
    ShowError(QStringLiteral("Frames of %1 x %2 pixels at %3 x %3 samples a pixel would take "
                             "%4 x %5 samples, and at most 65535 samples a side can be "
                             "calculated. Choose fewer samples per pixel or a smaller image.")
                  .arg(size.width())
                  .arg(size.height())
                  .arg(n)
                  .arg(qint64(size.width()) * n)
                  .arg(qint64(size.height()) * n) +
              outcome);
    return false;
  }
  if (VideoOutput()) return true;  // one file, no frame pattern
  if (const QString problem = PatternProblem(pattern); !problem.isEmpty()) {
    ShowError(problem + outcome);
    return false;
  }
  if (!frames.SetPictures(pattern, error)) {
    ShowError(Text(error) + outcome);
    return false;
  }
  return true;
}

bool AnimationDialog::FolderReady(const QString& folder, const QString& what,
                                  const QString& outcome) {
  QString reason;
  if (!MakeFolder(folder, reason)) {
    ShowError(QStringLiteral("The folder \"%1\" of %2 cannot be made: %3.")
                  .arg(QDir::toNativeSeparators(folder), what, reason) +
              outcome);
    return false;
  }
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vexalon-XXXXXX")));
  if (!probe.open()) {
    ShowError(QStringLiteral("The folder \"%1\" of %2 cannot be written: %3.")
                  .arg(QDir::toNativeSeparators(folder), what, probe.errorString()) +
              outcome);
    return false;
  }
  return true;
}

bool AnimationDialog::ReadyToRender(AnimationFrames& frames) {
  const QString nothing = QStringLiteral("\nNothing was rendered.");
  if (output_->text().trimmed().isEmpty()) {
    ShowError(QStringLiteral("Type the name of the frame files under Output, with the frame "
                             "number as %d or %0Wd (say f_%04d.png), or choose their folder with "
                             "Browse.") +
              QStringLiteral(" A name ending in .mp4 or .webm (say zoom.mp4) makes a video.") +
              nothing);
    return false;
  }
  if (!CheckFrames(frames, Pattern(), nothing)) return false;
  VideoFormat format;
  if (VideoOutput(&format)) {
    // ffmpeg first: a refused video leaves no folder behind.
    const IoResult usable = VideoEncoder::Check(format, Pattern());
    if (!usable) {
      ShowError(FailureText(usable) + QStringLiteral(".") + nothing);
      return false;
    }
    const QString video = Text(Pattern());
    return FolderReady(QFileInfo(video).absolutePath(), QStringLiteral("the video"), nothing);
  }
  for (const int64_t frame : {int64_t(0), frames.Frames() - 1}) {
    const QString folder = QFileInfo(Text(frames.PicturePath(frame))).absolutePath();
    if (!FolderReady(folder, QStringLiteral("the frames"), nothing)) return false;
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
  timeLeftEstimate_.Reset();
  renderClock_.start();
  ShowProgress({0, frames.Frames(), 0, -1});
  AnimationVideo video;
  VideoFormat format;
  if (VideoOutput(&format)) {
    video.Path = Pattern();
    video.Settings = {format, {rate_->value(), 1}, quality_->value()};
  }
  videoName_ = Text(video.Path);
  job_ = std::make_unique<AnimationRenderJob>(
      std::move(frames), settings, video,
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
  lastStatus_ = status;
  const int64_t frame = std::min(status.Rendered + 1, status.Frames);
  const double done =
      (double(status.Rendered) + status.Share) / double(std::max<int64_t>(status.Frames, 1));
  progress_->setValue(int(done * kProgressSteps));
  progress_->setFormat(QStringLiteral("Frame %1 of %2").arg(frame).arg(status.Frames));
  if (status.Finishing) {
    timeLeft_->setText(QStringLiteral("Every frame is rendered; ffmpeg finishes the video"));
    return;
  }
  if (status.SecondsLeft < 0) {
    timeLeft_->setText(QStringLiteral("Time left: estimated after the first frame"));
    return;
  }
  const double left =
      timeLeftEstimate_.Update(status.SecondsLeft, double(renderClock_.elapsed()) / 1000.0);
  timeLeft_->setText(QStringLiteral("About %1 left").arg(Text(DurationText(left))));
}

void AnimationDialog::RenderEnded(const AnimationJobOutcome& outcome) {
  job_.reset();
  lastOutcome_ = outcome;
  hasRendered_ = true;
  const int64_t frames = frames_->value();
  if (!videoName_.isEmpty()) {
    VideoEnded(outcome);
  } else if (!outcome.Result) {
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

void AnimationDialog::VideoEnded(const AnimationJobOutcome& outcome) {
  const QString name = QDir::toNativeSeparators(videoName_);
  if (!outcome.Result) {
    timeLeft_->setText(QStringLiteral("Stopped: no video was written"));
    ShowError(FailureText(outcome.Result) + QStringLiteral(".\nNo video was written."));
  } else if (outcome.Cancelled) {
    timeLeft_->setText(QStringLiteral("Cancelled: no video was written"));
  } else {
    progress_->setValue(progress_->maximum());
    progress_->setFormat(QStringLiteral("Frame %1 of %1").arg(frames_->value()));
    timeLeft_->setText(QStringLiteral("%1 written: %2 frames in %3")
                           .arg(name)
                           .arg(outcome.Written)
                           .arg(Text(DurationText(outcome.Seconds))));
  }
}

}  // namespace vexalon
