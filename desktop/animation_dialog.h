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
#include "engine/parameter_record.h"
#include "engine/scene_record.h"
#include "jobs/animation_render_job.h"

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

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QSize FrameSize() const;
  QSize ThumbnailSize() const;
  FrameCurve Curve() const;
  // N of N x N samples a pixel, 0 for frames without smoothing.
  int Supersample() const;
  // The frame pattern with "~/" expanded.
  std::string Pattern() const;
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
  void SaveKeys();
  void OpenKeys();

  void TogglePreview(bool on);
  void RestartPreview();

  // Checks the samples' size and the pattern, and gives the frames their pictures; false after
  // telling the user, the message ending in `outcome`.
  bool CheckFrames(AnimationFrames& frames, const std::string& pattern, const QString& outcome);
  // Checks the pattern and the frames' folder; false after telling the user.
  bool ReadyToRender(AnimationFrames& frames);
  void StartRender();
  void CancelRender();
  void ShowProgress(const AnimationJobStatus& status);
  void RenderEnded(const AnimationJobOutcome& outcome);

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
  AnimationJobOutcome lastOutcome_;
  bool hasRendered_ = false;
};

}  // namespace vexalon
