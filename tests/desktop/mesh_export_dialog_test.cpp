// SPDX-License-Identifier: GPL-3.0-or-later
// Vexalon > Export Mesh...: the item after the Vexalon menu's others, the dialog's fields, the
// mesh of the values in force against the file vexalon-render --mesh writes from the same values
// and palette, the estimate worked out off the interface thread, refusals, cancelling, and the
// window closed during an export.

#include "desktop/mesh_export_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <map>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "desktop/menu_popup.h"
#include "image/palette_file.h"
#include "params/parameter_file.h"
#include "resources/menu_resource.h"
#include "tests/desktop/dialog_finders.h"
#include "tests/desktop/file_bytes.h"

namespace vexalon {
namespace {

class MeshExportDialogTest : public ::testing::Test {
 protected:
  MeshExportDialogTest() {
    window.ShowError = [this](const QString& text) { errors.push_back(text); };
    window.AskYesNo = [this](const QString&, const QString& text) {
      questions.push_back(text);
      return answer;
    };
    window.show();
    // A turned view in the fourth dimension, and a palette of its own.
    window.Control.FractalParameters.RotateX = 25;
    window.Control.FractalParameters.RotateY = -40;
    window.Control.FractalParameters.FourthDimension = 0.2f;
    window.Control.UpdateWorkParameters();
    ColorTable table{};
    for (int n = 0; n < 256; ++n) {
      table[std::size_t(n)] = {uint8_t(255 - n), uint8_t((7 * n) % 256), uint8_t(n / 2)};
    }
    EXPECT_TRUE(SavePaletteFile(Path("colours.map").toStdString(), table));
    window.LoadPaletteFrom(Path("colours.map"));
    QApplication::processEvents();
  }

  QString Path(const char* name) const { return temp.filePath(QString::fromLatin1(name)); }

  MeshExportDialog& Open() {
    window.Command(kCmExportMesh);
    MeshExportDialog* dialog = window.MeshExport();
    EXPECT_NE(dialog, nullptr);
    dialog->ShowError = [this](const QString& text) { dialogErrors.push_back(text); };
    dialog->AskYesNo = [this](const QString& text) {
      dialogQuestions.push_back(text);
      return dialogAnswer;
    };
    dialog->ChooseFile = [this](const QString& filter) {
      filters.push_back(filter);
      return chosen;
    };
    return *dialog;
  }

  static QCheckBox* Colours(QWidget& dialog) { return dialog.findChild<QCheckBox*>(); }

  // The fields as a user fills them in.
  static void Fill(MeshExportDialog& dialog, int cells, const QString& format, const QString& out,
                   bool colours = false) {
    Labelled<QSpinBox>(dialog, QStringLiteral("&Grid:"))->setValue(cells);
    QComboBox* formats = Labelled<QComboBox>(dialog, QStringLiteral("&Format:"));
    formats->setCurrentIndex(formats->findText(format, Qt::MatchStartsWith));
    Colours(dialog)->setChecked(colours);
    QLineEdit* output = Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"));
    output->setText(out);
    emit output->editingFinished();
  }

  // vexalon-render's mesh of the window's values in force and palette.
  QString RenderWithTool(const QString& out, int cells, bool colours) {
    const QString values = Path("values.vxn");
    EXPECT_TRUE(SaveParameterFile(values.toStdString(), window.CurrentScene()));
    QStringList arguments{QStringLiteral("--params"), values,   QStringLiteral("--palette"),
                          Path("colours.map"),        "--mesh", QString::number(cells),
                          QStringLiteral("-o"),       out};
    if (colours) arguments << QStringLiteral("--mesh-colours");
    EXPECT_EQ(QProcess::execute(QStringLiteral(VEXALON_RENDER), arguments), 0);
    return out;
  }

  // The files of the test's folder whose names start with `start`, hidden ones too.
  QStringList FilesOf(const QString& start) const {
    return QDir(temp.path())
        .entryList({start + QStringLiteral("*"), QStringLiteral(".") + start + QStringLiteral("*")},
                   QDir::Files | QDir::Hidden);
  }

  QTemporaryDir temp;
  VexalonWindow window;
  std::vector<QString> errors, questions, dialogErrors, dialogQuestions, filters;
  bool answer = true, dialogAnswer = true;
  QString chosen;
};

// The item's command id is no other item's: a menu of several additions, each with ids of its own.
TEST(MeshExportMenu, EveryItemOfTheMenuHasACommandIdOfItsOwn) {
  std::map<int, const char*> taken;
  for (std::size_t n = 0; n < kMainMenuResource.Count; ++n) {
    const MenuEntry& entry = kMainMenuResource.Entries[n];
    if (entry.Kind != MenuEntryKind::Item && entry.Kind != MenuEntryKind::RadioItem) continue;
    EXPECT_TRUE(taken.emplace(entry.Id, entry.Text).second)
        << entry.Id << ": \"" << entry.Text << "\" and \"" << taken[entry.Id] << "\"";
  }
  ASSERT_NE(FindMenuItem(kMainMenuResource, kCmExportMesh), nullptr);
  EXPECT_STREQ(FindMenuItem(kMainMenuResource, kCmExportMesh)->Text, "E&xport Mesh...");
}

TEST_F(MeshExportDialogTest, TheItemFollowsTheVexalonMenusItems) {
  QMenu* vexalon = nullptr;
  for (QAction* top : window.menuBar()->actions()) {
    if (top->text() == QStringLiteral("&Vexalon")) vexalon = top->menu();
  }
  ASSERT_NE(vexalon, nullptr);
  QStringList texts;
  std::map<QChar, QString> taken;
  for (QAction* action : vexalon->actions()) {
    if (action->isSeparator()) continue;
    texts << action->text();
    const QChar letter = MnemonicOf(action->text());
    if (!letter.isNull()) {
      EXPECT_TRUE(taken.emplace(letter, action->text()).second)
          << action->text().toStdString() << " and " << taken[letter].toStdString();
    }
  }
  ASSERT_GE(texts.size(), 2);
  EXPECT_EQ(texts.indexOf(QStringLiteral("E&xport Mesh...")),
            texts.indexOf(QStringLiteral("&Animation...")) + 1);
  for (QAction* action : vexalon->actions()) {
    if (action->text() == QStringLiteral("E&xport Mesh...")) action->trigger();
  }
  ASSERT_NE(window.MeshExport(), nullptr);
  EXPECT_TRUE(window.MeshExport()->isVisible());
  EXPECT_EQ(window.MeshExport()->windowTitle(), QStringLiteral("Export Mesh"));
}

// Every field has a label with a mnemonic of its own, and every button too.
TEST_F(MeshExportDialogTest, EveryFieldAndButtonHasAMnemonicOfItsOwn) {
  MeshExportDialog& dialog = Open();
  std::map<QChar, QString> taken;
  const auto take = [&](const QString& text) {
    const QChar letter = MnemonicOf(text);
    ASSERT_FALSE(letter.isNull()) << text.toStdString();
    EXPECT_TRUE(taken.emplace(letter.toLower(), text).second)
        << text.toStdString() << " and " << taken[letter.toLower()].toStdString();
  };
  for (const char* label : {"&Grid:", "&Format:", "&Output:"}) {
    ASSERT_NE(Labelled<QWidget>(dialog, QString::fromLatin1(label)), nullptr) << label;
    take(QString::fromLatin1(label));
  }
  take(Colours(dialog)->text());
  for (const char* button : {"&Browse...", "&Export", "Ca&ncel", "&Help"}) {
    ASSERT_NE(Button(dialog, QString::fromLatin1(button)), nullptr) << button;
    take(QString::fromLatin1(button));
  }
}

// The mesh of the values and palette in force, in every format, is vexalon-render's file.
TEST_F(MeshExportDialogTest, TheMeshIsTheCommandLinesFile) {
  MeshExportDialog& dialog = Open();
  const struct {
    const char* Format;
    const char* Name;
    bool Colours;
  } cases[] = {{"STL", "mine.stl", false}, {"PLY", "mine.ply", true}, {"OBJ", "mine.obj", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Fill(dialog, 37, QString::fromLatin1(c.Format), Path(c.Name), c.Colours);
    ASSERT_TRUE(dialog.StartExport());
    EXPECT_TRUE(dialog.Exporting());
    ASSERT_TRUE(Until([&] { return !dialog.Exporting(); }));
    ASSERT_EQ(dialog.LastOutcome().Mesh.Status, MeshStatus::Written)
        << dialog.LastOutcome().Mesh.Message;
    const QString reference =
        RenderWithTool(Path("reference") + QFileInfo(c.Name).suffix().prepend('.'), 37, c.Colours);
    const std::string mine = ReadBytes(Path(c.Name));
    ASSERT_FALSE(mine.empty());
    EXPECT_TRUE(mine == ReadBytes(reference)) << "not vexalon-render's bytes";
    EXPECT_TRUE(
        dialog.findChild<QLabel*>(QStringLiteral("status"))
            ->text()
            .contains(QStringLiteral("%1 triangles")
                          .arg(CountText(dialog.LastOutcome().Mesh.Summary.Triangles, false))));
  }
  EXPECT_TRUE(dialogErrors.empty()) << dialogErrors.front().toStdString();
}

// The estimate comes once the fields rest, worked out on a thread of its own: the interface
// goes on at once. For a small grid it is the very count of the mesh.
TEST_F(MeshExportDialogTest, TheEstimateIsWorkedOutBesideTheInterface) {
  MeshExportDialog& dialog = Open();
  QSpinBox* cells = Labelled<QSpinBox>(dialog, QStringLiteral("&Grid:"));
  QElapsedTimer clock;
  clock.start();
  for (int n : {700, 900, 1200, 64}) {
    cells->setValue(n);
    QApplication::processEvents();
  }
  EXPECT_LT(clock.elapsed(), 250) << "the fields waited for an estimate";
  EXPECT_TRUE(dialog.Estimating());
  EXPECT_EQ(dialog.EstimateText(), QStringLiteral("Working it out..."));
  ASSERT_TRUE(Until([&] { return !dialog.Estimating(); }));
  const QString estimate = dialog.EstimateText();
  EXPECT_TRUE(estimate.contains(QStringLiteral(" triangles and "))) << estimate.toStdString();
  EXPECT_TRUE(estimate.contains(QStringLiteral(" of memory"))) << estimate.toStdString();

  Fill(dialog, 64, QStringLiteral("STL"), Path("counted.stl"));
  ASSERT_TRUE(dialog.StartExport());
  ASSERT_TRUE(Until([&] { return !dialog.Exporting(); }));
  ASSERT_EQ(dialog.LastOutcome().Mesh.Status, MeshStatus::Written);
  const MeshSummary& made = dialog.LastOutcome().Mesh.Summary;
  EXPECT_TRUE(estimate.startsWith(CountText(made.Triangles, false) + QStringLiteral(" triangles")))
      << estimate.toStdString();
  // A large grid's estimate is rough.
  cells->setValue(2000);
  ASSERT_TRUE(Until([&] { return !dialog.Estimating(); }));
  EXPECT_TRUE(dialog.EstimateText().startsWith(QStringLiteral("about ")))
      << dialog.EstimateText().toStdString();
}

TEST_F(MeshExportDialogTest, TheFormatAndTheNamesEndingFollowEachOther) {
  MeshExportDialog& dialog = Open();
  QComboBox* formats = Labelled<QComboBox>(dialog, QStringLiteral("&Format:"));
  QLineEdit* output = Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"));
  Fill(dialog, 20, QStringLiteral("STL"), Path("bulb.stl"));
  EXPECT_FALSE(Colours(dialog)->isEnabled());
  formats->setCurrentIndex(formats->findText(QStringLiteral("PLY"), Qt::MatchStartsWith));
  EXPECT_EQ(output->text(), Path("bulb.ply"));
  EXPECT_TRUE(Colours(dialog)->isEnabled());
  output->setText(Path("bulb.OBJ"));
  emit output->editingFinished();
  EXPECT_TRUE(formats->currentText().startsWith(QStringLiteral("OBJ")));

  // Browse offers the format's filter; the name chosen there is not asked about again.
  WriteBytes(Path("chosen.obj"), "old");
  chosen = Path("chosen.obj");
  Button(dialog, QStringLiteral("&Browse..."))->click();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0], QStringLiteral("OBJ meshes (*.obj)"));
  ASSERT_TRUE(dialog.StartExport());
  ASSERT_TRUE(Until([&] { return !dialog.Exporting(); }));
  EXPECT_TRUE(dialogQuestions.empty());
  EXPECT_NE(ReadBytes(Path("chosen.obj")), "old");

  // A name alone takes the format's ending.
  output->setText(Path("plain"));
  ASSERT_TRUE(dialog.StartExport());
  ASSERT_TRUE(Until([&] { return !dialog.Exporting(); }));
  EXPECT_TRUE(QFileInfo::exists(Path("plain.obj")));
}

// What cannot be exported is said, and nothing is written.
TEST_F(MeshExportDialogTest, RefusalsAndFailuresWriteNothing) {
  MeshExportDialog& dialog = Open();
  Fill(dialog, 20, QStringLiteral("STL"), QString());
  EXPECT_FALSE(dialog.StartExport());
  Fill(dialog, 20, QStringLiteral("STL"), Path("picture.png"));
  EXPECT_FALSE(dialog.StartExport());
  ASSERT_EQ(dialogErrors.size(), 2u);
  EXPECT_TRUE(dialogErrors[0].contains(QStringLiteral("Type the name")))
      << dialogErrors[0].toStdString();
  EXPECT_TRUE(dialogErrors[1].contains(QStringLiteral("no mesh format")));

  // An existing file is replaced only when the user says so.
  WriteBytes(Path("kept.stl"), "old");
  dialogAnswer = false;
  Fill(dialog, 20, QStringLiteral("STL"), Path("kept.stl"));
  EXPECT_FALSE(dialog.StartExport());
  ASSERT_EQ(dialogQuestions.size(), 1u);
  EXPECT_TRUE(dialogQuestions[0].contains(QStringLiteral("Replace it")));
  EXPECT_EQ(ReadBytes(Path("kept.stl")), "old");

  // A folder that is not there: the export fails with the reason, and leaves nothing.
  dialogErrors.clear();
  Fill(dialog, 20, QStringLiteral("STL"), Path("missing/mesh.stl"));
  ASSERT_TRUE(dialog.StartExport());
  ASSERT_TRUE(Until([&] { return !dialog.Exporting(); }));
  EXPECT_EQ(dialog.LastOutcome().Mesh.Status, MeshStatus::Failed);
  ASSERT_EQ(dialogErrors.size(), 1u);
  EXPECT_TRUE(dialogErrors[0].contains(QStringLiteral("was not exported")))
      << dialogErrors[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(Path("missing")));

  // A box without room: the grid says why, and Export refuses.
  dialogErrors.clear();
  window.Control.FractalParameters.MaxX = window.Control.FractalParameters.MinX;
  Fill(dialog, 21, QStringLiteral("STL"), Path("flat.stl"));
  EXPECT_FALSE(dialog.StartExport());
  ASSERT_EQ(dialogErrors.size(), 1u);
  EXPECT_TRUE(dialogErrors[0].contains(QStringLiteral("MaxX"))) << dialogErrors[0].toStdString();
  EXPECT_TRUE(FilesOf(QStringLiteral("flat")).isEmpty());
}

// Cancel stops the export at once; nothing is written, an existing file of the name stays.
TEST_F(MeshExportDialogTest, CancelWritesNothing) {
  MeshExportDialog& dialog = Open();
  WriteBytes(Path("big.ply"), "old");
  Fill(dialog, 4000, QStringLiteral("PLY"), Path("big.ply"), true);
  ASSERT_TRUE(dialog.StartExport());
  ASSERT_TRUE(Until([&] { return FilesOf(QStringLiteral("big.ply")).size() == 2; }))
      << "the export wrote no temporary file";
  QElapsedTimer clock;
  clock.start();
  Button(dialog, QStringLiteral("Ca&ncel"))->click();
  ASSERT_TRUE(Until([&] { return !dialog.Exporting(); }, 10000)) << "the export went on";
  EXPECT_EQ(dialog.LastOutcome().Mesh.Status, MeshStatus::Cancelled);
  EXPECT_EQ(ReadBytes(Path("big.ply")), "old");
  EXPECT_EQ(FilesOf(QStringLiteral("big.ply")), QStringList({"big.ply"}));
  EXPECT_TRUE(dialogErrors.empty());
  EXPECT_TRUE(Button(dialog, QStringLiteral("&Export"))->isEnabled());
}

// Closing the window during an export asks; No keeps both, Yes stops the export before the
// window goes, writing nothing.
TEST_F(MeshExportDialogTest, ClosingTheWindowDuringAnExportAsks) {
  MeshExportDialog& dialog = Open();
  Fill(dialog, 4000, QStringLiteral("STL"), Path("big.stl"));
  ASSERT_TRUE(dialog.StartExport());
  answer = false;
  window.close();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].contains(QStringLiteral("Stop the export and quit")))
      << questions[0].toStdString();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(dialog.Exporting());

  answer = true;
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(dialog.Exporting());
  EXPECT_EQ(dialog.LastOutcome().Mesh.Status, MeshStatus::Cancelled);
  // Closing the dialog with the window asks nothing more.
  dialog.reject();
  EXPECT_TRUE(dialogQuestions.empty());
  QApplication::processEvents();
  EXPECT_TRUE(FilesOf(QStringLiteral("big.stl")).isEmpty());
}

// Closing the dialog during an export asks too.
TEST_F(MeshExportDialogTest, ClosingTheDialogDuringAnExportAsks) {
  MeshExportDialog& dialog = Open();
  Fill(dialog, 4000, QStringLiteral("OBJ"), Path("big.obj"));
  ASSERT_TRUE(dialog.StartExport());
  dialogAnswer = false;
  dialog.reject();
  ASSERT_EQ(dialogQuestions.size(), 1u);
  EXPECT_TRUE(dialogQuestions[0].contains(QStringLiteral("Stop the export?")));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.Exporting());
  dialogAnswer = true;
  dialog.reject();
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_TRUE(Until([&] { return !dialog.Exporting(); }, 10000));
  EXPECT_TRUE(FilesOf(QStringLiteral("big.obj")).isEmpty());
}

TEST(MeshExportTexts, CountsAndSizesReadAsPeopleSayThem) {
  EXPECT_EQ(CountText(8528834, false), QStringLiteral("8,528,834"));
  EXPECT_EQ(CountText(8528834, true), QStringLiteral("about 8.5 million"));
  EXPECT_EQ(CountText(908000000, true), QStringLiteral("about 908 million"));
  EXPECT_EQ(CountText(9999, true), QStringLiteral("9,999"));
  EXPECT_EQ(CountText(43184, true), QStringLiteral("about 43 thousand"));
  EXPECT_EQ(ByteText(426000000), QStringLiteral("426 MB"));
  EXPECT_EQ(ByteText(43100000000ull), QStringLiteral("43 GB"));
  EXPECT_EQ(ByteText(113000), QStringLiteral("113 kB"));
  EXPECT_EQ(ByteText(1500), QStringLiteral("1.5 kB"));
  EXPECT_EQ(ByteText(84), QStringLiteral("84 bytes"));
}

}  // namespace
}  // namespace vexalon
