/*
 * Turns SIGINT and SIGTERM into one of two reactions. Outside a run, the handlers set by
 * InstallExitSignalHandlers remove pending temporary files and end the process. While a
 * StopSignalScope exists, the signals only set flags that the run can look at, and its destructor
 * puts the earlier handlers back. Handler and scope share one global pointer, so only one scope
 * may exist at a time.
 */
#include "cli/StopSignal.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/text/SafeFile.h"

namespace quellix::cli {
namespace {

// Only lock-free atomics are touched from the handler.
StopFlags* activeFlags = nullptr;
struct sigaction previousInt;
struct sigaction previousTerm;

extern "C" void OnStopSignal(int) {
  StopFlags* flags = activeFlags;
  if (flags == nullptr) return;
  // The first signal sets only stopRequested; a second one finds it set and asks for an abort as
  // well.
  if (flags->stopRequested.load()) {
    flags->abortRequested.store(true);
  }
  flags->stopRequested.store(true);
}

extern "C" void OnExitSignal(int signal) {
  RemovePendingTempFiles();
  static constexpr char kInterrupted[] = "quellix-cli: interrupted; no half-written file was left behind\n";
  static constexpr char kTerminated[] = "quellix-cli: terminated; no half-written file was left behind\n";
  const char* text = signal == SIGINT ? kInterrupted : kTerminated;
  // write and _exit may be called from a signal handler; printf and exit may not.
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  static_cast<void>(ignored);
  ::_exit(signal == SIGINT ? 130 : 3);
}

}  // namespace

void InstallExitSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  // Each signal is blocked while the other is handled, so the clean-up is not interrupted by a
  // second one.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // With SIGXFSZ ignored, exceeding the file size limit makes the write fail instead of killing
  // the process.
  sigaction(SIGXFSZ, &ignore, nullptr);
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
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
}

StopSignalScope::~StopSignalScope() {
  // The handlers are restored before the pointer is cleared.
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
  activeFlags = nullptr;
}

}  // namespace quellix::cli
