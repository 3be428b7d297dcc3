// SPDX-License-Identifier: GPL-3.0-or-later
// vexalon: the desktop program. Qt takes its usual options (such as -platform);
// the files named on the command line are opened at the start.

#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "desktop/command_line.h"
#include "desktop/file_arguments.h"
#include "desktop/vexalon_app.h"

int main(int argc, char** argv) {
  if (const char* text = vexalon::HelpOrVersionText(argc, argv)) {
    std::fputs(text, stdout);
    return 0;
  }
  vexalon::VexalonApp app(argc, argv);  // takes Qt's options out of argv
  vexalon::DesktopArguments arguments;
  std::string error;
  if (!vexalon::ParseDesktopArguments(std::vector<std::string>(argv + 1, argv + argc), arguments,
                                      error)) {
    std::fprintf(stderr, "vexalon: %s\nTry 'vexalon --help'.\n", error.c_str());
    return 2;
  }
  try {
    app.InitMainWindow();
    vexalon::OpenStartFiles(*app.MainWindow(), arguments);
    return app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    return -1;
  }
}
