#pragma once

// What the window tests that drive the program against the in-process sample
// site share: the recorded messages, a program folder, the site and the
// program, made by each test's init() and dropped by its cleanup() in the
// order they depend on each other.

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <memory>
#include <string>
#include <string_view>

#include "GuiTestSupport.h"
#include "gui/collect/ControlCentre.h"
#include "samplesite/SampleSite.h"

namespace quellix {

// The end messages of an affiliate run (first line).
inline const QString kFinished = QString::fromUtf8("恭喜贺喜，数据采集终于完成了 \\(^o^)/");
inline const QString kNoData = QString::fromUtf8("╮(╯▽╰)╭ 对于未能获取数据，本软件深表遗憾");
// A run the user stopped, with the rows it kept.
inline QString StoppedText(int rows) {
  return QString::fromUtf8("已停止采集，已采集 %1 个商品").arg(rows);
}
// A run whose items "只显示新商品" all kept out of the list.
inline const QString kNothingNew = QString::fromUtf8("没有发现新商品：");

// How many of the texts contain part.
inline int CountContaining(const QStringList& texts, const QString& part) {
  int count = 0;
  for (const QString& text : texts) count += text.contains(part) ? 1 : 0;
  return count;
}

class SiteRunFixture {
 protected:
  void MakeFixture() {
    messages_ = std::make_unique<RecordingMessages>();
    dir_ = std::make_unique<TempProgramDir>();
    QVERIFY(dir_->IsValid());
  }

  void DropFixture() {
    program_.reset();
    site_.reset();
    dir_.reset();
    messages_.reset();
  }

  void StartSite(const samplesite::SampleSiteOptions& options) {
    site_ = std::make_unique<samplesite::SampleSite>(options);
    QVERIFY(site_->Start(0));
  }

  // The program against the site, with a PID and pageIndex + 1 pages.
  void StartWithPid(int pageIndex) {
    program_ = std::make_unique<Program>(dir_->Options(site_->HostPort()));
    ControlCentre* centre = program_->centre();
    Find<QLineEdit>(centre, "m_pid")->setText(QStringLiteral("mm_1_2_3"));
    Find<QComboBox>(centre, "m_pagesize")->setCurrentIndex(pageIndex);
  }

  // How many requests the site was sent whose target starts with prefix
  // (e.g. "/spreader/auction_list.htm?", "/router/rest").
  int RequestsTo(std::string_view prefix) const {
    int count = 0;
    for (const std::string& target : site_->RequestLog()) count += target.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<TempProgramDir> dir_;
  std::unique_ptr<samplesite::SampleSite> site_;
  std::unique_ptr<Program> program_;
};

}  // namespace quellix
