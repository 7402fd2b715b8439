#pragma once

// The first-start guide: a small window that a start without config.ini
// opens beside the control centre, with the open platform's API chosen as
// the source. It asks for the three things an API run needs (App Key, App
// Secret, PID), each explained in one line with where to find it, and
// checks them with "测试连接": one signed search of one item with the PID's
// ad zone, so that a key, a signature and a PID of another site are all told
// before the first run. "完成" takes the values into the control centre only
// after a successful test of exactly these values; nothing is kept before.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quellix {

class ControlCentre;
class RunController;

class FirstStartGuide : public QDialog {
  Q_OBJECT

 public:
  FirstStartGuide(ControlCentre* centre, RunController* runs);

  // "测试连接" and "完成".
  void Test();
  void Finish();

 private:
  struct Values {
    QString appKey;
    QString secret;
    QString pid;
    bool operator==(const Values&) const = default;
  };
  // The fields as typed, the secret without blanks and line ends around it.
  Values Typed() const;
  void ShowResult(const QString& text);
  void TestAnswered(bool ok, const QString& text);

  ControlCentre* centre_;
  RunController* runs_;
  QLineEdit* appKey_ = nullptr;
  QLineEdit* secret_ = nullptr;
  QLineEdit* pid_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* finish_ = nullptr;
  QLabel* result_ = nullptr;
  bool testing_ = false;
  QString trimNote_;  // said with the answer when the secret had blanks around it
  Values asked_;      // the values of the test in progress
  bool passed_ = false;
  Values passedValues_;  // the values the last successful test checked
};

}  // namespace quellix
