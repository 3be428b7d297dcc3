// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/file_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace vexalon {
namespace {

const QStringList kPaletteFilters = {QStringLiteral("Fractint Palette (*.MAP)"),
                                     QStringLiteral("PaintShop Palette (*.PAL)")};

// Calls `act` with the modal dialog of type T once it shows, from inside its
// event loop. `act` must close it; if it did not (a failed assertion), the
// dialog is rejected so that the test goes on.
template <typename T>
void WhenModalShows(std::function<void(T&)> act, int triesLeft = 200) {
  QTimer::singleShot(10, [act, triesLeft] {
    if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
      QPointer<T> guard(widget);
      act(*widget);
      if (guard && guard->isVisible()) {
        ADD_FAILURE() << T::staticMetaObject.className() << " left open";
        guard->reject();
      }
    } else if (triesLeft > 0) {
      WhenModalShows<T>(act, triesLeft - 1);
    } else {
      ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " appeared";
    }
  });
}

// Answers the next message box and keeps its text.
void AnswerMessageBox(QMessageBox::StandardButton answer, QString* text) {
  WhenModalShows<QMessageBox>([answer, text](QMessageBox& box) {
    *text = box.text();
    QAbstractButton* button = box.button(answer);
    ASSERT_NE(button, nullptr);
    button->click();
  });
}

class FileDialogsTest : public ::testing::Test {
 protected:
  FileDialogsTest() {
    for (const char* name : {"a.map", "B.MAP", "c.PAL", "d.pal", "e.vxn", "notes.txt"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
  }

  // The names of the files the dialog lists, once it has read the folder.
  static QStringList ListedFiles(QFileDialog& dialog, const QStringList& expected) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    QStringList names;
    if (!list || !model) return names;
    const auto read = [&] {
      names.clear();
      const QModelIndex root = list->rootIndex();
      for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (!model->isDir(index)) names << model->fileName(index);
      }
      names.sort(Qt::CaseInsensitive);
      return names == expected;
    };
    (void)QTest::qWaitFor(read, 3000);
    return names;
  }

  static void TypeName(QFileDialog& dialog, const QString& name) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
  }

  // The Open or Save button, as the user presses it.
  static void PressAccept(QFileDialog& dialog) {
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    QPushButton* button =
        box->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                   : QDialogButtonBox::Open);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
  }

  QTemporaryDir dir;
};

TEST_F(FileDialogsTest, FiltersShowTheirTextAndMatchEitherLetterCase) {
  QFileDialog dialog;
  SetUpFileDialog(dialog, false, kPaletteFilters);
  EXPECT_EQ(dialog.nameFilters(), kPaletteFilters);
  dialog.setDirectory(dir.path());
  dialog.show();
  auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), kPaletteFilters[0]);
  EXPECT_EQ(combo->itemText(1), kPaletteFilters[1]);

  EXPECT_EQ(ListedFiles(dialog, {"a.map", "B.MAP"}).join(' '), "a.map B.MAP");
  dialog.selectNameFilter(kPaletteFilters[1]);
  EXPECT_EQ(ListedFiles(dialog, {"c.PAL", "d.pal"}).join(' '), "c.PAL d.pal");

  QFileDialog values;
  SetUpFileDialog(values, true, {QStringLiteral("Vexalon data (*.VXN)")});
  values.setDirectory(dir.path());
  values.show();
  EXPECT_EQ(ListedFiles(values, {"e.vxn"}).join(' '), "e.vxn");
}

// A name that does not exist, also one differing only in letter case, cannot
// be opened: the Open button stays greyed.
TEST_F(FileDialogsTest, OpenTakesOnlyAnExistingFile) {
  WhenModalShows<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    dialog.setDirectory(dir.path());
    auto* open = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                     ->button(QDialogButtonBox::Open);
    for (const char* name : {"missing.map", "b.map"}) {
      TypeName(dialog, QString::fromLatin1(name));
      EXPECT_FALSE(open->isEnabled()) << name;
      // Enter in the name field is refused with a message.
      QString refusal;
      AnswerMessageBox(QMessageBox::Ok, &refusal);
      QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
      EXPECT_TRUE(refusal.contains(QString::fromLatin1(name))) << refusal.toStdString();
      EXPECT_TRUE(dialog.isVisible()) << name;
    }
    TypeName(dialog, QStringLiteral("B.MAP"));
    PressAccept(dialog);
  });
  EXPECT_EQ(AskForFile(nullptr, false, kPaletteFilters), dir.filePath(QStringLiteral("B.MAP")));
}

TEST_F(FileDialogsTest, SaveAsksBeforeReplacingAndAddsNoExtension) {
  QString question;
  WhenModalShows<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    dialog.setDirectory(dir.path());
    TypeName(dialog, QStringLiteral("a.map"));
    AnswerMessageBox(QMessageBox::No, &question);
    PressAccept(dialog);
    EXPECT_TRUE(dialog.isVisible());  // No: the user picks another name
    EXPECT_TRUE(question.contains(QStringLiteral("a.map"))) << question.toStdString();
    question.clear();
    AnswerMessageBox(QMessageBox::Yes, &question);
    PressAccept(dialog);
  });
  EXPECT_EQ(AskForFile(nullptr, true, kPaletteFilters), dir.filePath(QStringLiteral("a.map")));
  EXPECT_FALSE(question.isEmpty());

  question.clear();
  WhenModalShows<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(dir.path());
    TypeName(dialog, QStringLiteral("new"));
    PressAccept(dialog);
  });
  EXPECT_EQ(AskForFile(nullptr, true, kPaletteFilters), dir.filePath(QStringLiteral("new")));
  EXPECT_TRUE(question.isEmpty());  // a new name is taken without a question
}

// The picture's dialog: a name typed without an ending gets that of the filter
// in force, also when the user changes the filter, and a file of the completed
// name is replaced only after the question.
TEST_F(FileDialogsTest, SaveAsAddsTheEndingOfTheFilterInForce) {
  const QStringList filters = {QStringLiteral("PNG picture (*.png)"),
                               QStringLiteral("Windows bitmap (*.bmp)")};
  QFile(dir.filePath(QStringLiteral("old.bmp"))).open(QIODevice::WriteOnly);
  const struct {
    const char* Typed;
    bool PickBitmap;
    const char* Saved;
    bool Asked;
  } cases[] = {
      {"first", false, "first.png", false}, {"second", true, "second.bmp", false},
      {"old", true, "old.bmp", true},       {"own.bmp", false, "own.bmp", false},
      {"own.v2", true, "own.v2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    QString question;
    WhenModalShows<QFileDialog>([&](QFileDialog& dialog) {
      dialog.setDirectory(dir.path());
      if (c.PickBitmap) {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(combo, nullptr);
        QTest::keyClick(combo, Qt::Key_Down);  // as the user picks the second filter
        ASSERT_EQ(dialog.selectedNameFilter(), filters[1]);
      }
      TypeName(dialog, QString::fromLatin1(c.Typed));
      if (c.Asked) AnswerMessageBox(QMessageBox::Yes, &question);
      PressAccept(dialog);
    });
    const ChosenFile chosen = AskForFileToSaveAs(nullptr, filters);
    EXPECT_EQ(chosen.Path, dir.filePath(QString::fromLatin1(c.Saved)));
    EXPECT_EQ(chosen.Filter, c.PickBitmap ? 1 : 0);
    EXPECT_EQ(question.contains(QStringLiteral("old.bmp")), c.Asked) << question.toStdString();
  }
  EXPECT_EQ(FilterSuffix(QStringLiteral("Vexalon data (*.VXN)")), QStringLiteral("VXN"));
}

TEST_F(FileDialogsTest, CancelGivesAnEmptyPath) {
  for (bool save : {false, true}) {
    WhenModalShows<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_TRUE(AskForFile(nullptr, save, kPaletteFilters).isEmpty()) << save;
  }
}

}  // namespace
}  // namespace vexalon
