// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

const char kText[] = "       You changed Window-size.\nDo you want to adjust Image-size, too ?";

// The window with "WindowSize" selected; the questions come through the
// window's own message box, which `RunDialog` answers instead of the user.
class SizeQuestionTest : public ::testing::Test {
 protected:
  SizeQuestionTest() {
    window.ShowError = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    window.RunDialog = [this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      EXPECT_NE(box, nullptr);
      if (!box) return int(QDialog::Rejected);
      questions.push_back(box->windowTitle());
      return int(answer);
    };
    window.resize(700, 560);
    window.show();
    Settle();
    window.Command(kCmWindowImageSize);
  }

  static void Settle() {
    for (int n = 0; n < 5; ++n) QApplication::processEvents();
  }

  // Marks the picture, so that a kept one can be told from a new one.
  void Mark() { window.Image->SetPixel(3, 4, 7); }
  bool PictureKept(QSize size) const {
    return window.Image->Width() == size.width() && window.Image->Height() == size.height() &&
           window.Image->IndexAt(3, 4) == 7;
  }
  QSize ImageSize() const { return QSize(window.Image->Width(), window.Image->Height()); }

  VexalonWindow window;
  std::vector<QString> questions;
  QMessageBox::StandardButton answer = QMessageBox::No;
};

// Yes and No alone, with no icon; the keys answer as their buttons say, and
// Return takes the default, Yes.
TEST_F(SizeQuestionTest, TheBoxHasYesAndNoAloneAndNoIcon) {
  const struct {
    const char* name;
    Qt::Key key;
    QMessageBox::StandardButton answer;
  } keys[] = {{"Return", Qt::Key_Return, QMessageBox::Yes},
              {"Escape", Qt::Key_Escape, QMessageBox::No},
              {"Y", Qt::Key_Y, QMessageBox::Yes},
              {"N", Qt::Key_N, QMessageBox::No}};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.name);
    int asked = 0, answered = -1;
    window.RunDialog = [&](QDialog& dialog) {
      ++asked;
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (!box) return int(QDialog::Rejected);
      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
      EXPECT_TRUE(box->iconPixmap().isNull());
      EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
      EXPECT_EQ(box->buttons().size(), 2);
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
      EXPECT_EQ(box->windowTitle(), QStringLiteral("EV_WM_SIZE"));
      EXPECT_EQ(box->text(), QString::fromUtf8(kText));
      EXPECT_EQ(box->parentWidget(), &window);
      EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
      box->show();
      QTest::keyClick(box, key.key);
      // A button's letter clicks it after a short animation.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !box->isVisible(); }));
      answered = box->result();
      return answered;
    };
    window.resize(window.width() == 700 ? 640 : 700, 500);
    Settle();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(answered, int(key.answer));
    const QSize client = window.ClientSize();
    EXPECT_EQ(ImageSize() == client, key.answer == QMessageBox::Yes);
    window.Command(kCmWindowImageSize);  // the image the window's size again
  }
}

// An iconified X11 window keeps its size: minimising and restoring ask on the
// change of the window's state, once each, and only while "WindowSize" is
// selected.
TEST_F(SizeQuestionTest, MinimisingAndRestoringAskOnceEach) {
  const struct {
    const char* name;
    int sizeCommand;
    Qt::WindowState restored;
    bool asks;
  } cases[] = {
      {"WindowSize, back to normal", 2117, Qt::WindowNoState, true},
      {"WindowSize, back to maximised", 2117, Qt::WindowMaximized, true},
      {"640 * 480", 2109, Qt::WindowNoState, false},
      {"640 * 480, back to maximised", 2109, Qt::WindowMaximized, false},
      {"Custom", 2119, Qt::WindowNoState, false},
  };
  window.RunCustomSizeDialog = [](uint16_t& width, uint16_t& height) {
    width = 200;
    height = 100;
    return true;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.setWindowState(c.restored);
    Settle();
    window.Command(c.sizeCommand);
    const QSize size = ImageSize();
    Mark();
    questions.clear();

    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    Settle();
    EXPECT_TRUE(window.isMinimized());
    EXPECT_EQ(questions.size(), c.asks ? 1u : 0u);
    window.setWindowState(c.restored);
    Settle();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(window.isMaximized(), c.restored == Qt::WindowMaximized);
    EXPECT_EQ(questions.size(), c.asks ? 2u : 0u);
    EXPECT_TRUE(PictureKept(size));  // No was the answer
    EXPECT_EQ(window.ImageSizeCmd, c.sizeCommand);
  }
}

// Yes keeps the picture when the client area still has the image's size, as
// after minimising and restoring on X11.
TEST_F(SizeQuestionTest, YesWithAnUnchangedClientAreaKeepsThePicture) {
  answer = QMessageBox::Yes;
  const QSize size = ImageSize();
  ASSERT_EQ(size, window.ClientSize());
  Mark();
  window.showMinimized();
  Settle();
  window.showNormal();
  Settle();
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_TRUE(PictureKept(size));

  window.resize(650, 520);  // a real change: Yes makes the new, empty image
  Settle();
  EXPECT_EQ(questions.size(), 3u);
  EXPECT_EQ(ImageSize(), window.ClientSize());
  EXPECT_EQ(window.Image->IndexAt(3, 4), 255);
  EXPECT_EQ(window.ImageSizeCmd, 2117);
}

// Counts the resize events that reach a widget.
class ResizeCounter : public QObject {
 public:
  explicit ResizeCounter(QWidget& widget) { widget.installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) ++Count;
    return false;
  }
};

// Changes that are handled together ask once: a minimise that comes with a
// resize, and a burst of resizes such as a drag of the window's border sends.
TEST_F(SizeQuestionTest, ChangesHandledTogetherAskOnce) {
  ResizeCounter resizes(window);
  window.setWindowState(Qt::WindowMinimized);
  window.resize(400, 300);
  Settle();
  EXPECT_EQ(resizes.Count, 1);
  EXPECT_EQ(questions.size(), 1u);
  window.setWindowState(Qt::WindowNoState);
  Settle();
  EXPECT_EQ(questions.size(), 2u);

  questions.clear();
  resizes.Count = 0;
  for (int width = 500; width < 700; width += 20) window.resize(width, 450);
  Settle();
  EXPECT_EQ(resizes.Count, 10);
  EXPECT_EQ(questions.size(), 1u);
}

// While a calculation runs, minimising and restoring ask nothing, then or
// after the run.
TEST_F(SizeQuestionTest, NothingIsAskedDuringACalculation) {
  window.Command(FixedImageSizeCommand(320, 200));  // 320 x 200, then back to the window's size
  window.Command(kCmWindowImageSize);
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  window.Command(kCmCalculate);
  window.showMinimized();
  QApplication::processEvents();
  window.showNormal();
  QApplication::processEvents();
  ASSERT_EQ(window.Control.Calculating, 1);
  window.Command(kCmCalculate);  // stop
  Settle();
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(window.Control.Calculating, 0);
}

}  // namespace
}  // namespace vexalon
