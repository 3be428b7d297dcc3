// vexalon: the desktop program. It reads no command line of its own (Qt takes
// its usual options, such as -platform).

#include <QMessageBox>

#include <exception>

#include "shell/vexalon_app.h"

int main(int argc, char** argv) {
  vexalon::VexalonApp app(argc, argv);
  try {
    app.InitMainWindow();
    return app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    return -1;
  }
}
