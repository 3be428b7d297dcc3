// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QScrollArea>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/calculation_thread.h"
#include "desktop/command_enablers.h"
#include "desktop/display_surface.h"
#include "desktop/file_dialogs.h"
#include "desktop/image_view.h"
#include "desktop/lit_screen.h"
#include "desktop/recent_files.h"
#include "desktop/status_line.h"
#include "desktop/window_settings.h"
#include "engine/calculation_control.h"
#include "engine/scene_record.h"
#include "image/indexed_image.h"
#include "view/parameter_history.h"
#include "view/view_navigation.h"

namespace vexalon {

class AnimationDialog;
class LightingDialog;
class MenuBuilder;
class MeshExportDialog;

// The main window: owns every piece of run-time state (both parameter records,
// the render options, the image) and handles every menu command. A calculation
// runs on the calculation thread, which hands the window what it draws; the
// window never waits for it (desktop/README.md).
class VexalonWindow : public QMainWindow {
 public:
  VexalonWindow();
  ~VexalonWindow() override;

  WindowCalculation Control;  // FractalParameters, WorkParameters, EdgeTrace, MinSubdivision,
                              // DraftBlockSize, Calculating
  // The lit renderer's settings that came with FractalParameters: loaded, saved, kept in the
  // keyframes and the history with them; with Renderer=Lit the window draws the lit picture.
  LightingRecord Lighting = kDefaultLighting;
  SceneRecord CurrentScene() const { return {Control.FractalParameters, Lighting}; }
  uint16_t ImageSizeCmd = 0;
  std::unique_ptr<IndexedImage> Image;
  // Smoothing: samples per side of a pixel (1, Off, by default; a window setting,
  // not a parameter). When on, the calculation draws the samples of Smooth, the
  // picture shown, saved and copied; Image keeps the size and the colours.
  int Smoothing = 1;
  std::unique_ptr<SmoothPicture> Smooth;

  // Runs the command with this menu id.
  void Command(int id);

  // The main window's client area: the part below the menu bar.
  QSize ClientSize() const;
  EnablerState CurrentEnablerState() const;
  ImageView& View() { return *view_; }

  // Seams for the user's answers, replaced by tests.
  std::function<bool(const QString& caption, const QString& text)> AskYesNo;
  std::function<void(const QString& text)> ShowError;
  // Runs the image size dialog on (width, height); true when it ended with OK.
  std::function<bool(uint16_t& width, uint16_t& height)> RunCustomSizeDialog;
  // Runs a modal dialog and returns its result (QDialog::Accepted or Rejected).
  std::function<int(QDialog& dialog)> RunDialog;
  // The file dialogs: the full path of an existing file to open, or of a file
  // to save under (confirmed if it exists); empty when the user cancelled.
  // `filters` are the dialog's filter texts, such as "Vexalon data (*.VXN)".
  std::function<QString(const QStringList& filters)> ChooseFileToOpen;
  std::function<QString(const QStringList& filters)> ChooseFileToSave;
  // The file dialog of "Save Picture", which adds the chosen filter's ending.
  std::function<ChosenFile(const QStringList& filters)> ChoosePictureFile;

  // Menu commands.
  void CmCalculate();
  void CmEdgeTrace();
  void CmMinSubdivision(int value);
  void CmHorizontalBlock(int value);
  void CmVerticalBlock(int value);
  void CmImageSize(int id);
  void CmWindowImageSize();
  void CmCustomImageSize();
  void CmSmoothing(int samples);
  void CmCopyToClipboard();
  void CmHelp();
  void CmEditPalette();
  void CmLoadPalette();
  void CmSavePalette();
  void CmInitValues();
  void CmLoadValues();
  void CmSaveValues();
  void CmSavePicture();

  // Opening a file named on the command line or dropped on the window: as
  // "Load Values" and "Load Palette" open the file they ask for.
  // A file that is read heads the recent files.
  void LoadValuesFrom(const QString& path, bool wasCalculating = false);
  void LoadPaletteFrom(const QString& path);

  // After the parameters changed: a running calculation starts over with them. A command
  // whose dialog was open while the calculation ended by itself passes `wasCalculating`:
  // that calculation starts over too, as the parameters it drew are no longer in force.
  void RestartIfCalculating(bool wasCalculating = false);

  // Navigation: the mouse's zoom rectangles and the history of parameter steps.
  void ZoomTo(const PictureRectangle& rectangle);
  void CmUndo();
  void CmRedo();
  const ParameterHistory& History() const { return history_; }

  // Turning by hand (turning_commands.cpp): a drag from the press by `moved`
  // image pixels, shown as a draft at most every 30 ms and calculated in full
  // at the release, one undo step; an arrow key's turn; wheel notches of the
  // fourth coordinate. Each undo step starts a calculation.
  void BeginTurn();
  void TurnTo(QPoint moved);
  void EndTurn(QPoint moved);
  void TurnByKey(double aboutY, double aboutX);
  void MoveFourthDimension(int notches, bool fine);
  const StatusLine& Status() const { return *status_; }
  int DraftBlockSize() const { return draftBlock_; }
  // Drafts swapped onto the screen since the window was made.
  int64_t DraftsShown() const { return draftsShown_; }

  // The display scale (display_scale_commands.cpp): how large the picture shows, never what it
  // is. A percentage of the kDisplayScales, or 0 to fit the picture into the window; what the
  // picture takes on the screen then follows the window's size.
  void CmDisplayScale(int percent);
  void CmLargerScale();
  void CmSmallerScale();
  int DisplayScale() const { return displayScale_; }
  // The screen pixels an image pixel takes each way now.
  double ShownScale() const { return view_->Scale(); }
  QScrollArea& ScrollArea() { return *scroll_; }
  // Animation: the keyframes live as long as the window; adding one is no parameter change
  // and no undo step.
  void CmAddKeyframe();
  void CmAnimation();
  std::vector<SceneRecord>& Keyframes() { return keyframes_; }
  // The records a calculation started now would use.
  SceneRecord CurrentView() const { return {Control.WorkParameters, Lighting}; }
  // Makes the records the current view, as an undo step, and calculates it.
  void ShowView(const SceneRecord& view);
  // The image size as a keys folder recorded it: the ImageSize item of that size, else a
  // custom size. False when it cannot be taken now (a calculation runs, or the image cannot be
  // made), the image unchanged.
  bool UseImageSize(int width, int height);
  // The Animation dialog, once it has been opened.
  AnimationDialog* Animation() const { return animation_; }
  // Whether the keyframes differ from those last saved or opened (an empty list never does).
  bool KeyframesUnsaved() const;
  // The keyframes as they are now were saved or opened.
  void KeyframesSaved() { savedKeyframes_ = keyframes_; }
  // Vexalon > Export Mesh... (mesh_commands.cpp): its dialog, once it has been opened.
  void CmExportMesh();
  MeshExportDialog* MeshExport() const { return meshExport_; }

  // What the window keeps between runs (settings_commands.cpp): the settings start in memory,
  // as the defaults; UseSettings reads a file's and applies them to the window (the smoothing,
  // the recent files). Closing the window writes them back.
  void UseSettings(std::unique_ptr<WindowSettings> settings);
  WindowSettings& Settings() { return *settings_; }
  // Places the window where it last was; false when nothing usable was kept.
  bool RestoreGeometry();
  const RecentFiles& Recent() const { return recent_; }
  // System > Recent Files and System > Examples (file_list_commands.cpp).
  void CmRecentFile(int place);
  void CmExample(int id);
  // The question before closing with keyframes that were not saved: QMessageBox::Save,
  // QMessageBox::Discard or QMessageBox::Cancel. Replaced by tests.
  std::function<int(const QString& text)> AskSaveKeys;

  // The lit renderer in the window (lit_commands.cpp). Vexalon > Lit Renderer sets the
  // renderer of the values in force (an undo step) and shows its picture; Vexalon >
  // Lighting... opens the Lighting dialog beside the window. A lit picture is drawn on the
  // calculation thread in tiles that keep their samples, so that a change of colours or light
  // traces nothing or only the rays it moves.
  void CmLitRenderer();
  void CmLighting();
  LightingDialog* LightingPanel() const { return lighting_; }
  // A change made in the Lighting dialog: while a slider is dragged (`live`) drafts follow it;
  // the change that is not live ends the drag, one undo step from where it began, and the
  // full picture follows.
  void ChangeLighting(const LightingRecord& next, bool live);
  bool ShowsLitPicture() const { return view_->ShowsLitPicture(); }
  const LitScreen& LitPicture() const { return litScreen_; }
  // What the last lit run did: the tiles it traced, relit, shaded again or kept.
  const LitWork& LastLitWork() const { return calculation_.LastLitWork(); }
  // The light point moved by hand: an Alt+left-drag moves it in the view's plane, as a turn
  // moves the angles (TurnTo and EndTurn carry it on), Alt+wheel notches in depth, each a
  // step of its own.
  void BeginLightMove();
  void MoveLightInDepth(int notches, bool fine);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The image a calculation draws: the picture, or with smoothing its samples.
  IndexedImage& DrawnImage() { return Smooth ? Smooth->SampleImage() : *Image; }

  // Makes a new cleared image with the gradient. When it cannot be made the user
  // is told and the old image stays; returns whether the new one is in place.
  bool RecreateImage(int width, int height);
  // Makes the image and, with smoothing, its smooth picture, in these colours;
  // false, with the user told, when they cannot be made.
  bool MakePictures(int width, int height, int smoothing, const ColorTable& table,
                    std::unique_ptr<IndexedImage>& image, std::unique_ptr<SmoothPicture>& smooth);
  // The pictures that the window shows and the renderers draw.
  void ShowPictures(std::unique_ptr<IndexedImage> image, std::unique_ptr<SmoothPicture> smooth);
  // After the image's colour table changed: the smooth picture takes it too.
  void ColoursChanged();
  // A run of the current settings on a cleared picture; a running one gives way.
  void StartCalculation();
  void StopCalculation();
  // What the calculation thread delivers for the current run.
  void ShowDrawn(const DrawnPixels& pixels);
  void RunEnded(RunEnd end);
  // Asks the size question once the events at hand are handled, unless it is
  // already coming or open.
  void QueueSizeQuestion();
  void EvSize();
  // Navigation (navigation_commands.cpp).
  void SetUpNavigation();
  // A step from `before` to FractalParameters (and Lighting), if they differ.
  void RecordStep(const ParameterRecord& before);
  void RecordStep(const SceneRecord& before);
  // FractalParameters and WorkParameters become `next`, and a calculation
  // starts with them (a running one starts over).
  void ShowParameters(const ParameterRecord& next);
  // The same, with Lighting too.
  void ShowScene(const SceneRecord& next);
  // Undo and redo are enabled at once, not only when their popup opens.
  void UpdateHistoryItems();
  void SetUpTurning();
  // An arrow key turns the object; false for any other key.
  bool TurnForKey(const QKeyEvent& event);
  // The latest drag position becomes the draft on screen.
  void ShowTurn();
  // Once a run has ended (finished or stopped), the status bar says so.
  void ReportRunEnd(bool finished);
  // After a draft (finished or cut short by the next): the next one's block size.
  void LearnDraftSpeed();
  // The keyframe shortcut (animation_commands.cpp).
  void SetUpAnimation();
  // A drag's draft, once complete, goes onto the screen whole; the full picture after the drag
  // shows the view's own picture again.
  void ShowDraft(const DrawnPixels& pixels);
  void ShowFullPicture();
  // The drag's next draft, at most every 30 ms and never before the last one is complete.
  void ScheduleTurn();
  // Lit pictures (lit_commands.cpp).
  bool LitInForce() const { return Lighting.Renderer == RendererKind::Lit; }
  void SetUpLighting();
  // A lit run of the values in force; a running one gives way. A draft of a drag waits for the
  // one being drawn (its end asks for the next).
  void StartLitCalculation(LitRequest::Mode mode);
  void StartLitRun(std::shared_ptr<LitRequest> request);
  // The lit picture on the screen in the colours of Image's table, shaded again from its kept
  // samples.
  void RecolourLitPicture();
  void ShowLitDrawn(const LitDrawn& drawn);
  // The view leaves a lit picture for the classic image (the lit one shows until it is drawn
  // over), or forgets it for a new image.
  void ShowClassicPicture();
  void DropLitPicture();
  // The Lighting dialog shows Lighting as it is now.
  void LightingChanged();
  // After a draft: the next one of a slider drag in the Lighting dialog, if it moved meanwhile.
  void ContinueLiveLighting();
  // The learnt block size the running draft teaches (null: none).
  int* DraftBlockToLearn();
  // Where a drag of the mouse by `moved` takes the record it started from: turned, or with the
  // light point moved.
  ParameterRecord DragTarget(QPoint moved) const;
  void ShowLightPosition(const ParameterRecord& record);
  void CopyLitPicture();
  void SaveLitPicture();
  // The scroll area that centres the picture or scrolls it, and the scale in force applied.
  void SetUpScrollArea();
  void SetUpDisplayScale();  // the Display menu's keys
  void ApplyDisplayScale();
  // Before the window closes: a running animation render and unsaved keyframes are asked
  // about (animation_commands.cpp); false when the user keeps the window open.
  bool ReadyToClose();
  // A running mesh export is asked about, and cancelled when the window may close.
  bool MeshExportMayClose();
  // The keys of the standard commands, and Esc for a stop (settings_commands.cpp).
  void SetUpShortcuts();
  // The items with a key follow the state at once, not only when their popup opens.
  void UpdateShortcutItems();
  // A file dialog that opens in the folder its kind of file was last chosen from, and keeps
  // the folder of the file chosen now.
  QString AskForFileInItsFolder(bool save, const QStringList& filters);
  ChosenFile AskForPictureInItsFolder(const QStringList& filters);
  // A parameter file was opened or saved: it heads the recent files.
  void RememberRecentFile(const QString& path);
  // LoadValuesFrom without a place among the recent files; true when the file was read.
  bool ReadValuesFile(const QString& path, bool wasCalculating);
  // The window's place, smoothing and lists go into the settings, and the file is written.
  void RememberSettings();

  QScrollArea* scroll_;  // the central widget; it owns the view
  ImageView* view_;
  DisplaySurface surface_;
  int displayScale_ = 100;
  bool draftShown_ = false;  // the view shows a drag's draft in Image
  int64_t draftsShown_ = 0;
  std::unique_ptr<MenuBuilder> menu_;
  ParameterHistory history_;
  std::vector<SceneRecord> keyframes_;
  std::vector<SceneRecord> savedKeyframes_;  // as last saved or opened
  std::unique_ptr<WindowSettings> settings_;
  RecentFiles recent_;
  AnimationDialog* animation_ = nullptr;    // a child of the window
  MeshExportDialog* meshExport_ = nullptr;  // a child of the window
  bool closing_ = false;
  bool sizeQuestionQueued_ = false;
  bool askingSize_ = false;

  std::unique_ptr<StatusLine> status_;
  // What the current run has drawn, as its last delivery counted it.
  int64_t runDrawn_ = 0;
  double runSeconds_ = 0.0;

  // The drag that turns the object: the record at the press, the latest
  // record asked for, and when a draft last started.
  bool turning_ = false;
  bool turnShown_ = false;  // a draft of this drag has been calculated
  ParameterRecord turnStart_{}, turnTarget_{};
  std::chrono::steady_clock::time_point lastTurnShown_{};
  QTimer turnTimer_;
  // The drafts' block size, learnt from how fast the last draft went.
  int draftBlock_ = 2;
  int runDraftBlock_ = 0;  // the block size of the running draft; 0 for a full run

  // Lit pictures: what the screen shows of them and the request it was drawn for.
  LitScreen litScreen_;
  std::shared_ptr<const LitRequest> litShown_;
  LightingDialog* lighting_ = nullptr;  // a child of the window, once opened
  bool runLit_ = false;                 // the running calculation is a lit one
  LitDraft runLitDraft_ = LitDraft::None;
  int litDraftBlocks_[3] = {0, 4, 4};  // learnt, by LitDraft
  // The last lit draft that was completed, so that the full picture after it is not preceded
  // by the same draft again.
  std::shared_ptr<const LitRequest> litDraftDone_;
  // A slider drag of the Lighting dialog: the values where it began, and whether it moved
  // while its draft was being drawn.
  bool lightingDrag_ = false;
  bool lightingPending_ = false;
  SceneRecord lightingDragStart_{};
  bool lightDrag_ = false;  // the drag moves the light point, not the angles

  // Last: it ends (and waits for its run to end) before anything else of the window goes.
  CalculationThread calculation_;
};

}  // namespace vexalon
