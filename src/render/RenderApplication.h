#pragma once

// quellix-cli draws posters without a window system: it starts a Qt GUI
// application on the offscreen platform only when it renders, and only when
// none runs yet.

#include <memory>

class QGuiApplication;

namespace quellix::render {

class RenderApplication {
 public:
  RenderApplication();  // a QGuiApplication on "offscreen" unless one exists
  ~RenderApplication();
  RenderApplication(const RenderApplication&) = delete;
  RenderApplication& operator=(const RenderApplication&) = delete;

 private:
  std::unique_ptr<QGuiApplication> owned_;
};

}  // namespace quellix::render
