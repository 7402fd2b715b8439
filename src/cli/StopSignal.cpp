#include "cli/StopSignal.h"

#include <cstdio>

#include "cli/CliContext.h"
#include "cli/Translate.h"
#include "core/platform/Process.h"
#include "core/text/Gbk.h"
#include "core/text/SafeFile.h"

namespace quellix::cli {
namespace {

using platform::StopRequest;

// Only lock-free atomics are touched from the handler.
StopFlags* activeFlags = nullptr;
// The exit handler's two messages, translated before any signal comes.
std::string interruptedText;
std::string terminatedText;

void OnStopRequest(StopRequest) {
  StopFlags* flags = activeFlags;
  if (flags == nullptr) return;
  if (flags->stopRequested.load()) {
    flags->abortRequested.store(true);
  }
  flags->stopRequested.store(true);
}

void OnExitRequest(StopRequest request) {
  RemovePendingTempFiles();
  const bool interrupted = request == StopRequest::Interrupt;
  platform::WriteStandardErrorNow(interrupted ? interruptedText.c_str() : terminatedText.c_str());
  platform::ExitNow(kExitInterrupted);
}

}  // namespace

void InstallExitSignalHandlers() {
  interruptedText = std::string("quellix-cli: ") + Tr("interrupted; no half-written file was left behind") + "\n";
  terminatedText = std::string("quellix-cli: ") + Tr("terminated; no half-written file was left behind") + "\n";
  platform::SetStopHandler(OnExitRequest, {.holdOtherRequests = true});
  platform::IgnoreFileSizeLimitSignal();
}

bool FinishRunLog(const RunLog& log, const std::string& logFile) {
  const std::string summary = MessagesTranslated() ? Utf8FromGbk(log.ChineseSummary()) : log.Summary();
  std::fprintf(stderr, "quellix-cli: %s\n", summary.c_str());
  if (logFile.empty()) return true;
  std::string error;
  if (WriteFileSafely(logFile, log.Text(), &error)) return true;
  std::fprintf(stderr, "quellix-cli: %s%s\n", Tr("cannot write the log "), error.c_str());
  return false;
}

StopSignalScope::StopSignalScope(StopFlags& flags) {
  static_assert(std::atomic<bool>::is_always_lock_free);
  activeFlags = &flags;
  handlers_ = std::make_unique<platform::StopHandlerScope>(OnStopRequest, platform::StopHandlerOptions{});
}

StopSignalScope::~StopSignalScope() {
  handlers_.reset();
  activeFlags = nullptr;
}

}  // namespace quellix::cli
