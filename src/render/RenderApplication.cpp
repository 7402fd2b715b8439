#include "render/RenderApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace quellix::render {
namespace {

// QGuiApplication keeps argc and argv for its whole life, and takes the
// options it reads out of them.
char gName[] = "quellix-cli";
char gPlatformOption[] = "-platform";
char gPlatform[] = "offscreen";
int gArgc = 0;
char* gArgv[4] = {};

}  // namespace

RenderApplication::RenderApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  gArgc = 3;
  gArgv[0] = gName;
  gArgv[1] = gPlatformOption;
  gArgv[2] = gPlatform;
  gArgv[3] = nullptr;
  owned_ = std::make_unique<QGuiApplication>(gArgc, gArgv);
}

RenderApplication::~RenderApplication() = default;

}  // namespace quellix::render
