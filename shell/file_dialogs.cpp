#include "shell/file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace vexalon {

void SetUpFileDialog(QFileDialog& dialog, bool save, const QStringList& filters) {
  // Qt's own dialog, because a platform dialog may match the patterns in their
  // letter case only, and names from other systems come as a.map or A.MAP.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setNameFilters(filters);
}

QString AskForFile(QWidget* owner, bool save, const QStringList& filters) {
  QFileDialog dialog(owner);
  SetUpFileDialog(dialog, save, filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

std::string SystemPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString FailureText(const IoResult& result) {
  return QString::fromLocal8Bit(result.Message.data(), qsizetype(result.Message.size()));
}

}  // namespace vexalon
