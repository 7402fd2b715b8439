#include "cli/StopSignal.h"

#include <cstdio>

#include "cli/CliContext.h"
#include "core/platform/Process.h"
#include "core/text/SafeFile.h"

namespace quellix::cli {
namespace {

using platform::StopRequest;

// Only lock-free atomics are touched from the handler.
StopFlags* activeFlags = nullptr;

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
  static constexpr char kInterrupted[] = "quellix-cli: interrupted; no half-written file was left behind\n";
  static constexpr char kTerminated[] = "quellix-cli: terminated; no half-written file was left behind\n";
  const bool interrupted = request == StopRequest::Interrupt;
  platform::WriteStandardErrorNow(interrupted ? kInterrupted : kTerminated);
  platform::ExitNow(kExitInterrupted);
}

}  // namespace

void InstallExitSignalHandlers() {
  platform::SetStopHandler(OnExitRequest, {.holdOtherRequests = true});
  platform::IgnoreFileSizeLimitSignal();
}

bool FinishRunLog(const RunLog& log, const std::string& logFile) {
  std::fprintf(stderr, "quellix-cli: %s\n", log.Summary().c_str());
  if (logFile.empty()) return true;
  std::string error;
  if (WriteFileSafely(logFile, log.Text(), &error)) return true;
  std::fprintf(stderr, "quellix-cli: cannot write the log %s\n", error.c_str());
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
