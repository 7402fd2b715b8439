#include "cli/StopSignal.h"

#include <csignal>

namespace quellix::cli {
namespace {

// Only lock-free atomics are touched from the handler.
StopFlags* activeFlags = nullptr;
struct sigaction previousInt;
struct sigaction previousTerm;

extern "C" void OnStopSignal(int) {
  StopFlags* flags = activeFlags;
  if (flags == nullptr) return;
  if (flags->stopRequested.load()) {
    flags->abortRequested.store(true);
  }
  flags->stopRequested.store(true);
}

}  // namespace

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
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
  activeFlags = nullptr;
}

}  // namespace quellix::cli
