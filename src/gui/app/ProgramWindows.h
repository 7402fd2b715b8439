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
// The export buttons of the control centre are connected once all of them
// exist.

#include <memory>

#include "gui/app/Startup.h"

namespace quellix {

class TForm1;
class TCondForm;
class TSetSaveForm;
class TFormatEdit1;
class TFormatEdit2;
class TViewHTML;
class Tsaveprogs;
class THtmlForm;
class TTaobaoForm;

class ProgramWindows {
 public:
  explicit ProgramWindows(const StartupOptions& options);
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  TForm1* Form1() const { return form1_.get(); }
  TCondForm* CondForm() const { return condForm_.get(); }
  TSetSaveForm* SetSaveForm() const { return setSaveForm_.get(); }
  TFormatEdit1* FormatEdit1() const { return formatEdit1_.get(); }
  TFormatEdit2* FormatEdit2() const { return formatEdit2_.get(); }
  TViewHTML* ViewHtml() const { return viewHtml_.get(); }
  Tsaveprogs* SaveProgs() const { return saveProgs_.get(); }
  THtmlForm* HtmlForm() const { return htmlForm_.get(); }
  TTaobaoForm* TaobaoForm() const { return taobaoForm_.get(); }

 private:
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TCondForm> condForm_;
  // 3 to 8, in creation order.
  std::unique_ptr<TSetSaveForm> setSaveForm_;
  std::unique_ptr<TFormatEdit1> formatEdit1_;
  std::unique_ptr<TFormatEdit2> formatEdit2_;
  std::unique_ptr<TViewHTML> viewHtml_;
  std::unique_ptr<Tsaveprogs> saveProgs_;
  std::unique_ptr<THtmlForm> htmlForm_;
  std::unique_ptr<TTaobaoForm> taobaoForm_;
};

}  // namespace quellix
