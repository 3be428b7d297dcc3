// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <algorithm>

namespace vexalon {

void SetUpFileDialog(QFileDialog& dialog, bool save, const QStringList& filters,
                     const QString& folder) {
  // Qt's own dialog, because a platform dialog may match the patterns in their
  // letter case only, and names from other systems come as a.map or A.MAP.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setNameFilters(filters);
  if (!folder.isEmpty()) dialog.setDirectory(folder);
}

QString AskForFile(QWidget* owner, bool save, const QStringList& filters, const QString& folder) {
  QFileDialog dialog(owner);
  SetUpFileDialog(dialog, save, filters, folder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString FilterSuffix(const QString& filter) {
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("\\*\\.([^ );]+)")).match(filter);
  return match.hasMatch() ? match.captured(1) : QString();
}

ChosenFile AskForFileToSaveAs(QWidget* owner, const QStringList& filters, const QString& folder) {
  QFileDialog dialog(owner);
  SetUpFileDialog(dialog, true, filters, folder);
  dialog.setDefaultSuffix(FilterSuffix(filters.value(0)));
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterSuffix(filter)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return {dialog.selectedFiles().first(),
          int(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())))};
}

std::string SystemPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString FailureText(const IoResult& result) {
  return QString::fromLocal8Bit(result.Message.data(), qsizetype(result.Message.size()));
}

}  // namespace vexalon
