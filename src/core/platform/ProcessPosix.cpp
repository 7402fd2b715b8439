/*
 * Routes SIGINT and SIGTERM through one C-linkage function to the handler held in a global atomic.
 * A scope saves that handler and both signal actions and puts them back when it ends, so nested
 * scopes have to end in reverse order. The wake-up channel is a non-blocking pipe that carries a
 * notification from a handler to the event loop.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/platform/Process.h"

namespace quellix::platform {
namespace {

std::atomic<StopHandler> gHandler{nullptr};

extern "C" void OnStopSignal(int signal) {
  if (const StopHandler handler = gHandler.load()) {
    handler(signal == SIGINT ? StopRequest::Interrupt : StopRequest::Terminate);
  }
}

struct sigaction ActionOf(StopHandlerOptions options) {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // The system already blocks the signal being handled; the mask adds the other one, so a SIGTERM
  // during a SIGINT handler stays pending until that returns.
  if (options.holdOtherRequests) {
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
  }
  if (options.restartCalls) action.sa_flags = SA_RESTART;
  return action;
}

}  // namespace

struct StopHandlerScope::Previous {
  StopHandler handler = nullptr;
  struct sigaction interrupt {};
  struct sigaction terminate {};
};

StopHandlerScope::StopHandlerScope(StopHandler handler, StopHandlerOptions options)
    : previous_(std::make_unique<Previous>()) {
  static_assert(std::atomic<StopHandler>::is_always_lock_free);
  // Stored before the actions are installed, so a signal arriving right after sigaction finds the
  // new handler.
  previous_->handler = gHandler.exchange(handler);
  const struct sigaction action = ActionOf(options);
  ::sigaction(SIGINT, &action, &previous_->interrupt);
  ::sigaction(SIGTERM, &action, &previous_->terminate);
}

StopHandlerScope::~StopHandlerScope() {
  ::sigaction(SIGINT, &previous_->interrupt, nullptr);
  ::sigaction(SIGTERM, &previous_->terminate, nullptr);
  // Put back last: with a null handler restored first, OnStopSignal would still be installed and
  // would swallow a signal.
  gHandler.store(previous_->handler);
}

void SetStopHandler(StopHandler handler, StopHandlerOptions options) {
  gHandler.store(handler);
  const struct sigaction action = ActionOf(options);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

void IgnoreFileSizeLimitSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void WriteStandardErrorNow(const char* text) noexcept {
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  static_cast<void>(ignored);
}

void ExitNow(int status) noexcept {
  ::_exit(status);
}

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) != 0;
}

WakeChannel::~WakeChannel() {
  if (!IsOpen()) return;
  ::close(static_cast<int>(readHandle_));
  ::close(static_cast<int>(writeHandle_));
}

bool WakeChannel::Open() {
  int fds[2] = {-1, -1};
  // Non-blocking matters at both ends: Notify cannot hang in a handler on a full pipe, and the
  // loop in Drain ends once the pipe is empty.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  readHandle_ = fds[0];
  writeHandle_ = fds[1];
  return true;
}

void WakeChannel::Notify() const noexcept {
  // The handler may have interrupted code that is about to test errno, so its value must survive
  // the write. A byte lost to a full pipe does no harm, as the bytes already there keep the read
  // end readable.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(writeHandle_), &byte, 1);
  errno = saved;
}

void WakeChannel::Drain() const {
  char bytes[16];
  // Merges all pending notifications into one wake-up: 20 bytes are read as 16 and 4, then the
  // read fails with EAGAIN and ends the loop.
  while (::read(static_cast<int>(readHandle_), bytes, sizeof bytes) > 0) {
  }
}

bool RunningAsRoot() {
  return ::geteuid() == 0;
}

void PrepareConsole() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return {argv, argv + argc};
}

}  // namespace quellix::platform
