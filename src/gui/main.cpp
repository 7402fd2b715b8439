// quellix: the desktop program.

#include <QApplication>

#include "gui/app/TForm1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  quellix::TForm1 window;
  window.show();
  return app.exec();
}
