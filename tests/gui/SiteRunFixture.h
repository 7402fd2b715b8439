#pragma once

// What the window tests that drive the program against the in-process sample
// site share: the recorded messages, a program folder, the site and the
// program, made by each test's init() and dropped by its cleanup() in the
// order they depend on each other.

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "GuiTestSupport.h"
#include "gui/collect/ControlCentre.h"
#include "samplesite/SampleSite.h"

namespace quellix {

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

  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<TempProgramDir> dir_;
  std::unique_ptr<samplesite::SampleSite> site_;
  std::unique_ptr<Program> program_;
};

}  // namespace quellix
