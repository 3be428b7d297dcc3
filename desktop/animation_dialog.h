// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/background_pictures.h"
#include "desktop/window_settings.h"
#include "engine/parameter_record.h"
#include "engine/scene_record.h"
#include "jobs/animation_render_job.h"
#include "jobs/duration_text.h"
#include "jobs/key_folder.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace vexalon {

class VexalonWindow;

// The Animation dialog: the window's keyframes with their pictures, the frames, the curve and
// the frame files; a preview at a quarter of the size, a render in the background, and the keys
// saved for vexalon-render and the farm. Not modal: the window goes on working beside it.
class AnimationDialog : public QDialog {
 public:
  explicit AnimationDialog(VexalonWindow& window);
  ~AnimationDialog() override;  // a running render stops; its finished frames stay

  // The window's keyframe list or its image size changed.
  void KeysChanged();
  void ImageSizeChanged();

  // Seams for messages and the folder question, replaced by tests.
  std::function<void(const QString& text)> ShowError;
  std::function<bool(const QString& text)> AskYesNo;
  // The folder chosen, or an empty text when the user cancelled.
  std::function<QString(const QString& caption)> ChooseFolder;
  // Starts (true) or stops the preview's clock, which takes a PreviewTick every 40 ms; a
  // test replaces it and takes the ticks itself.
  std::function<void(bool run)> RunPreviewClock;

  // One step of the preview's loop: the next frame is shown, at once when it is kept, else
  // once it is rendered (steps taken meanwhile do nothing).
  void PreviewTick();

  bool Rendering() const { return bool(job_); }
  bool Previewing() const { return previewing_; }
  // The picture the preview shows now (null before its first frame).
  QImage PreviewPicture() const { return previewShown_; }
  int PreviewFrame() const { return previewFrame_; }
  // The last render's end, for the window and the tests.
  const AnimationJobOutcome& LastOutcome() const { return lastOutcome_; }
  bool HasRendered() const { return hasRendered_; }
  // "frame 3 of 60" while a render runs.
  QString RenderPlace() const;

  // Save Keys...: asks for the folder and writes the keys with render.sh; true once they are
  // all written.
  bool SaveKeys();
  // Reads the keys of a folder into the window's list (asking first when it is not empty);
  // true when they were taken.
  bool OpenKeysFrom(const QString& folder);
  // Stops a running render; its finished frames stay.
  void CancelRender();
  // The fields as they are now, to be kept for the next run.
  AnimationFields Fields() const;
  // The box the preview is shown in, whatever the frames' size.
  static QSize PreviewBox();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QSize FrameSize() const;
  QSize ThumbnailSize() const;
  FrameCurve Curve() const;
  // N of N x N samples a pixel, 0 for frames without smoothing.
  int Supersample() const;
  // The frame pattern, or the video's name, with "~/" expanded.
  std::string Pattern() const;
  // Whether Output names a video (by its ending, without a frame number); its format then.
  bool VideoOutput(VideoFormat* format = nullptr) const;
  // The frame rate and quality are a video's: enabled while Output names one.
  void UpdateVideoFields();
  int SelectedRow() const;

  void Build();
  void UpdateButtons();
  void FillList(int selectRow);
  void RequestThumbnail(const ParameterRecord& key);
  void ChangeKeys(const std::function<void(std::vector<SceneRecord>&)>& change, int selectRow);

  void RemoveKey();
  void MoveKey(int by);
  void ShowKey();
  void ReplaceKey();
  void ChooseOutputFolder();
  void OpenKeys();
  // Frames, curve, samples, Output and the image size as the keys' folder recorded them.
  void TakeSettings(const AnimationScriptSettings& kept, const QString& folder);
  // ChooseFolder, opened in the folder last chosen for this kind ("Keys", "Frames"), which
  // then keeps the folder chosen now.
  QString AskFolder(const QString& caption, const QString& kind);
  // The preview's frames: the frames' shape fitted into the preview box, at most their size.
  QSize PreviewSize() const;
  void ShowPreviewPicture(const QImage& picture);
  // The fault of a frame pattern as a sentence, or empty when it is a pattern.
  QString PatternProblem(const std::string& text) const;

  void TogglePreview(bool on);
  void RestartPreview();

  // Checks the samples' size and the pattern, and gives the frames their pictures; false after
  // telling the user, the message ending in `outcome`.
  bool CheckFrames(AnimationFrames& frames, const std::string& pattern, const QString& outcome);
  // Checks the pattern and the frames' folder, or the video's folder and ffmpeg; false after
  // telling the user.
  bool ReadyToRender(AnimationFrames& frames);
  // Makes the folder and tries a file in it; false after telling the user what `what` is.
  bool FolderReady(const QString& folder, const QString& what, const QString& outcome);
  void StartRender();
  void ShowProgress(const AnimationJobStatus& status);
  void RenderEnded(const AnimationJobOutcome& outcome);
  void VideoEnded(const AnimationJobOutcome& outcome);

  VexalonWindow& window_;
  QListWidget* keys_;
  QPushButton* remove_;
  QPushButton* up_;
  QPushButton* down_;
  QPushButton* show_;
  QPushButton* replace_;
  QPushButton* saveKeys_;
  QPushButton* openKeys_;
  QSpinBox* frames_;
  QCheckBox* curve_;
  QComboBox* samples_;
  QLineEdit* output_;
  QSpinBox* rate_;
  QSpinBox* quality_;
  QLabel* size_;
  QLabel* preview_;
  QPushButton* previewButton_;
  QPushButton* render_;
  QPushButton* cancel_;
  QProgressBar* progress_;
  QLabel* timeLeft_;

  BackgroundPictures thumbnails_;
  std::map<std::string, QImage> thumbnailCache_;  // by the key's file text and the size

  BackgroundPictures previewPictures_;
  std::vector<QImage> previewCache_;
  std::size_t previewBytes_ = 0;
  QTimer previewTimer_;
  QElapsedTimer previewClock_;
  bool previewing_ = false;
  int previewFrame_ = 0;
  bool previewWaiting_ = false;  // a frame is being rendered for the preview
  QImage previewShown_;

  std::unique_ptr<AnimationRenderJob> job_;
  AnimationJobStatus lastStatus_{};
  QElapsedTimer renderClock_;
  TimeLeftEstimate timeLeftEstimate_;
  QString askedKind_;  // the folder kind ChooseFolder asks for now
  QString videoName_;  // of the render running or last run; empty for frame files
  AnimationJobOutcome lastOutcome_;
  bool hasRendered_ = false;
};

}  // namespace vexalon
