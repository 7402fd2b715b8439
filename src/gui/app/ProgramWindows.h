#pragma once

// The windows of the program, created at start-up in this order and
// destroyed in the reverse order when the program ends:
//   1. TForm1, the main window
//   2. TCondForm, the control centre (loads config.ini; saves it last)
//   3. TSetSaveForm, the format manager (saves its formats into the control
//      centre's config.ini before the control centre writes the file)
//   4. TFormatEdit1 and TFormatEdit2, the format editors
//   5. TViewHTML, the preview window
//   6. Tsaveprogs, the export progress window
//   7. THtmlForm, the single-page wizard
//   8. TTaobaoForm, the Taobao panel, which places itself into TForm1::Tab2()
// Windows 3 to 8 come with the export windows and the Taobao panel; their
// places are kept below.

#include <memory>

#include "gui/app/Startup.h"

class QWidget;

namespace quellix {

class TForm1;
class TCondForm;

class ProgramWindows {
 public:
  explicit ProgramWindows(const StartupOptions& options);
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  TForm1* Form1() const { return form1_.get(); }
  TCondForm* CondForm() const { return condForm_.get(); }

 private:
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TCondForm> condForm_;
  // 3 to 8, in creation order (null until those windows exist).
  std::unique_ptr<QWidget> setSaveForm_;
  std::unique_ptr<QWidget> formatEdit1_;
  std::unique_ptr<QWidget> formatEdit2_;
  std::unique_ptr<QWidget> viewHtml_;
  std::unique_ptr<QWidget> saveProgs_;
  std::unique_ptr<QWidget> htmlForm_;
  std::unique_ptr<QWidget> taobaoForm_;
};

}  // namespace quellix
