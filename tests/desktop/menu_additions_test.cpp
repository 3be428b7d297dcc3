// SPDX-License-Identifier: GPL-3.0-or-later
// The items added to the menu: each after the items of its menu with a mnemonic of its own, the
// screen sizes, the standard keys on the menu's own items, Esc, System > Recent Files and System
// > Examples.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <map>
#include <vector>

#include "desktop/animation_dialog.h"
#include "desktop/command_enablers.h"
#include "desktop/command_ids.h"
#include "desktop/examples_folder.h"
#include "desktop/menu_popup.h"
#include "params/parameter_file.h"
#include "resources/menu_resource.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/file_commands_fixture.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

class MenuAdditionsTest : public FileCommandsTest {
 protected:
  MenuAdditionsTest() {
    window.resize(700, 560);
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }

  // The popup's entries as they show once it has opened, "-" for a separator.
  static QStringList Shown(QMenu& popup) {
    emit popup.aboutToShow();
    QStringList texts;
    for (QAction* action : popup.actions()) {
      if (action->isVisible())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
  }
  QMenu* TopMenu(const QString& text) {
    for (QAction* top : window.menuBar()->actions()) {
      if (top->text() == text) return top->menu();
    }
    return nullptr;
  }
  QMenu* SubMenu(QMenu& popup, const QString& text) {
    for (QAction* action : popup.actions()) {
      if (action->text() == text) return action->menu();
    }
    return nullptr;
  }
  QAction* Item(QMenu& popup, int id) {
    emit popup.aboutToShow();
    for (QAction* action : popup.actions()) {
      if (action->data().toInt() == id) return action;
    }
    return nullptr;
  }
  // A parameter file of its own for each number.
  QString Values(int number) {
    const QString path = dir.filePath(QStringLiteral("v%1.VXN").arg(number));
    SceneRecord scene = DefaultScene();
    scene.Fractal.RotateY = float(number);
    EXPECT_TRUE(SaveParameterFile(path.toStdString(), scene));
    return path;
  }
};

// Every popup, and the menu bar, with the recent files filled: no two entries share a letter.
TEST_F(MenuAdditionsTest, EveryMnemonicIsUniqueInItsMenu) {
  for (int n = 0; n < 12; ++n) window.LoadValuesFrom(Values(n));
  std::vector<QMenu*> menus;
  QStringList bar;
  for (QAction* top : window.menuBar()->actions()) {
    if (!top->menu()) continue;
    bar << top->text();
    menus.push_back(top->menu());
    for (QMenu* inner : top->menu()->findChildren<QMenu*>()) menus.push_back(inner);
  }
  menus.push_back(nullptr);  // the menu bar itself
  for (QMenu* menu : menus) {
    const QStringList texts = menu ? Shown(*menu) : bar;
    std::map<QChar, QString> taken;
    for (const QString& text : texts) {
      const QChar letter = MnemonicOf(text);
      if (letter.isNull()) continue;
      EXPECT_TRUE(taken.emplace(letter, text).second)
          << (menu ? menu->title() : QStringLiteral("the menu bar")).toStdString() << ": \""
          << text.toStdString() << "\" and \"" << taken[letter].toStdString() << "\"";
    }
  }
}

TEST_F(MenuAdditionsTest, TheAdditionsFollowTheItemsOfTheirMenus) {
  QMenu* system = TopMenu(QStringLiteral("&System"));
  QMenu* imageSize = TopMenu(QStringLiteral("&ImageSize"));
  ASSERT_TRUE(system && imageSize);
  EXPECT_EQ(Shown(*system).mid(Shown(*system).indexOf(QStringLiteral("E&xit\tAlt+F4"))),
            QStringList({"E&xit\tAlt+F4", "-", "Recent &Files", "&Examples"}));
  const QStringList sizes = Shown(*imageSize);
  EXPECT_EQ(sizes.mid(sizes.indexOf(QStringLiteral("Custom..."))),
            QStringList({"Custom...", "1280 * 720", "1920 * 1080", "3840 * 2160"}));
  // A screen size is a fixed size like the others: the image, the check mark.
  const struct {
    int Id, Width, Height;
  } added[] = {{2361, 1280, 720}, {2363, 1920, 1080}, {2365, 3840, 2160}};
  for (const auto& size : added) {
    Item(*imageSize, size.Id)->trigger();
    EXPECT_EQ(window.ImageSizeCmd, size.Id);
    EXPECT_EQ(window.Image->Width(), size.Width);
    EXPECT_EQ(window.Image->Height(), size.Height);
    EXPECT_TRUE(Item(*imageSize, size.Id)->isChecked());
    EXPECT_FALSE(Item(*imageSize, 2109)->isChecked());
    EXPECT_EQ(window.Status().Text(), QStringLiteral("%1 x %2, not calculated yet (F5: calculate)")
                                          .arg(size.Width)
                                          .arg(size.Height));
  }
}

// The desktop's usual keys reach the menu's own items, whose texts stay as they are.
TEST_F(MenuAdditionsTest, StandardKeysReachTheirItems) {
  QMenu* system = TopMenu(QStringLiteral("&System"));
  QMenu* edit = TopMenu(QStringLiteral("&Edit"));
  EXPECT_EQ(Item(*system, kCmLoadValues)->text(), QStringLiteral("&Load Values"));
  EXPECT_EQ(Item(*system, kCmSaveValues)->text(), QStringLiteral("&Save Values"));
  EXPECT_EQ(Item(*edit, kCmCopyToClipboard)->text(), QStringLiteral("C&opy to Clipboard"));

  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(offered.size(), 1u);
  chosen = dir.filePath(QStringLiteral("saved.VXN"));
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[1], QStringList({"Vexalon data (*.VXN)"}));
  EXPECT_TRUE(QFileInfo::exists(chosen));
  QApplication::clipboard()->clear();
  QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
  ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/bmp")));

  // Esc stops a calculation and starts none. Copy waits for the end, as its item does.
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(window.Control.Calculating, 0);
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  window.Command(FixedImageSizeCommand(320, 200));
  window.Command(kCmCalculate);
  ASSERT_TRUE(window.Control.Calculating);
  QApplication::clipboard()->clear();
  QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* during = QApplication::clipboard()->mimeData();
  EXPECT_TRUE(!during || !during->hasFormat(QStringLiteral("image/bmp")));
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(window.Control.Calculating, 0);
  EXPECT_TRUE(window.Status().Text().startsWith(QStringLiteral("Stopped at")))
      << window.Status().Text().toStdString();
  QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
  ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/bmp")));
}

TEST_F(MenuAdditionsTest, RecentFilesHoldTheLastTenOpenedOrSaved) {
  QMenu* system = TopMenu(QStringLiteral("&System"));
  QMenu* recent = SubMenu(*system, QStringLiteral("Recent &Files"));
  ASSERT_NE(recent, nullptr);
  EXPECT_FALSE(Item(*system, kRecentFilesPopup)->isEnabled());
  EXPECT_TRUE(Shown(*recent).isEmpty());

  for (int n = 0; n < 11; ++n) window.LoadValuesFrom(Values(n));
  chosen = dir.filePath(QStringLiteral("a&b.VXN"));
  window.Command(kCmSaveValues);
  window.LoadValuesFrom(Values(5));  // again: to the front, once
  EXPECT_TRUE(Item(*system, kRecentFilesPopup)->isEnabled());
  QStringList expected;
  for (const char* name : {"v5.VXN", "a&b.VXN", "v10.VXN", "v9.VXN", "v8.VXN", "v7.VXN", "v6.VXN",
                           "v4.VXN", "v3.VXN", "v2.VXN"}) {
    expected << QDir::toNativeSeparators(dir.filePath(QString::fromUtf8(name)));
  }
  QStringList shown = Shown(*recent);
  ASSERT_EQ(shown.size(), 10);
  for (int n = 0; n < 10; ++n) {
    const QString key = n < 9 ? QStringLiteral("&%1 ").arg(n + 1) : QStringLiteral("1&0 ");
    EXPECT_EQ(shown[n], key + QString(expected[n]).replace("&", "&&")) << n;
  }

  // Choosing one loads it; one that is gone is taken off the list with a message.
  Item(*recent, kCmRecentFileFirst + 2 * 3)->trigger();  // v9.VXN
  EXPECT_EQ(window.Control.FractalParameters.RotateY, 9.0f);
  EXPECT_EQ(window.Recent().Paths().front(), dir.filePath(QStringLiteral("v9.VXN")));
  ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("v8.VXN"))));
  Item(*recent, kCmRecentFileFirst + 2 * 4)->trigger();  // v8.VXN, after v9 moved up
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("no longer there"))) << errors[0].toStdString();
  EXPECT_EQ(window.Recent().Paths().size(), 9);
  EXPECT_FALSE(window.Recent().Paths().contains(dir.filePath(QStringLiteral("v8.VXN"))));
  EXPECT_EQ(Shown(*recent).size(), 9);
  EXPECT_EQ(window.Control.FractalParameters.RotateY, 9.0f);
}

// Each example shows at once: its values loaded and calculated, or its keys in the Animation
// dialog; one of them is a lit scene, so that a new user finds the lit renderer. Examples are
// not recent files.
TEST_F(MenuAdditionsTest, ExamplesShowAtOnce) {
  const QString folder = ExamplesFolder();
  ASSERT_FALSE(folder.isEmpty());
  QMenu* examples = SubMenu(*TopMenu(QStringLiteral("&System")), QStringLiteral("&Examples"));
  ASSERT_NE(examples, nullptr);
  window.Command(FixedImageSizeCommand(320, 200));
  int values = 0, keys = 0, lit = 0;
  for (QAction* action : examples->actions()) {
    const MenuEntry* entry = FindMenuItem(kMainMenuResource, action->data().toInt());
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->Data, nullptr);
    SCOPED_TRACE(entry->Data);
    const QString path = QDir(folder).filePath(QString::fromUtf8(entry->Data));
    ASSERT_TRUE(QFileInfo::exists(path));
    action->trigger();
    if (QString::fromUtf8(entry->Data).endsWith(QLatin1Char('/'))) {
      ++keys;
      ASSERT_NE(window.Animation(), nullptr);
      EXPECT_TRUE(window.Animation()->isVisible());
      EXPECT_GE(window.Keyframes().size(), 2u);
      EXPECT_EQ(window.Animation()->findChild<QListWidget*>()->count(),
                int(window.Keyframes().size()));
      continue;
    }
    ++values;
    EXPECT_TRUE(window.Control.Calculating);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vexalon - ") + QDir::toNativeSeparators(path));
    SceneRecord read = DefaultScene();
    ASSERT_TRUE(LoadParameterFile(path.toStdString(), read));
    EXPECT_TRUE(SameScene(window.CurrentScene(), read));
    if (read.Lighting.Renderer == RendererKind::Lit) {
      ++lit;
      EXPECT_EQ(window.Lighting.Renderer, RendererKind::Lit);
    }
    window.Command(kCmCalculate);  // stop: the next one need not wait
  }
  EXPECT_GE(values, 3);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(lit, 1);
  EXPECT_TRUE(window.Recent().Paths().isEmpty());
  EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

}  // namespace
}  // namespace vexalon
