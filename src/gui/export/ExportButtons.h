#pragma once

// The four buttons of the control centre's group "导出操作": "导出为普通文件"
// (saveClick), "导出为图文代码" (SavePicHTMLClick), "导出为单页HTML"
// (SaveHTMLClick) and "添加新的格式" (addformatClick). Created once the export
// windows exist; a child of the control centre.

#include <QObject>

namespace quellix {

class TCondForm;
class TForm1;
class THtmlForm;
class TSetSaveForm;
class Tsaveprogs;

class ExportButtons : public QObject {
  Q_OBJECT

 public:
  ExportButtons(TForm1* main, TCondForm* centre, TSetSaveForm* formats, Tsaveprogs* progress, THtmlForm* wizard);

  // All rows into ordinary files, on TSaveThread behind the progress window.
  void saveClick();
  // Up to 40 ticked rows as picture-text code, on the window thread.
  void SavePicHTMLClick();
  // Up to 15 ticked rows into the single-page wizard.
  void SaveHTMLClick();
  // The format manager.
  void addformatClick();

 private:
  TForm1* main_;
  TCondForm* centre_;
  TSetSaveForm* formats_;
  Tsaveprogs* progress_;
  THtmlForm* wizard_;
};

}  // namespace quellix
