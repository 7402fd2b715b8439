/*
 * Passes console control events from one routine, registered once, to the handler held in a global
 * atomic. Starting or ending a scope changes only the atomics; the routine stays registered, and a
 * null handler hands the event back to the system. The wake-up channel is a single event object,
 * and the other functions wrap console and process calls.
 */
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <mutex>

#include "core/platform/Process.h"
#include "core/platform/Win32Support.h"
// After windows.h, which it needs.
#include <shellapi.h>

namespace quellix::platform {
namespace {

std::atomic<StopHandler> gHandler{nullptr};
std::atomic<bool> gHoldOthers{false};
// SetConsoleCtrlHandler adds to a list at each call; registering once keeps a single entry, so an
// event is not delivered twice.
std::once_flag gRegistered;
// Control events run on threads of their own and can overlap; this lock does the work of the POSIX
// signal mask when holdOtherRequests is set.
std::mutex gRunning;

// Runs on a thread of its own that the console starts for the event.
BOOL WINAPI OnConsoleControl(DWORD type) {
  const StopHandler handler = gHandler.load();
  // Without a handler the system's default ends the program.
  if (handler == nullptr) return FALSE;
  // Everything except Ctrl+C counts as Terminate, so Ctrl+Break does as well as closing the
  // console.
  const StopRequest request = type == CTRL_C_EVENT ? StopRequest::Interrupt : StopRequest::Terminate;
  if (gHoldOthers.load()) {
    const std::lock_guard<std::mutex> lock(gRunning);
    handler(request);
  } else {
    handler(request);
  }
  // TRUE keeps the default action from running. After a close event the system still ends the
  // process once this returns, so the handler's work has to be done by then.
  return TRUE;
}

void Install(StopHandler handler, StopHandlerOptions options) {
  // The flag goes in before the handler, and OnConsoleControl loads them the other way round, so
  // an event that sees the new handler also sees its flag. restartCalls has no counterpart here
  // and is not read.
  gHoldOthers.store(options.holdOtherRequests);
  gHandler.store(handler);
  std::call_once(gRegistered, [] { SetConsoleCtrlHandler(OnConsoleControl, TRUE); });
}

}  // namespace

struct StopHandlerScope::Previous {
  // Null when no handler was set before; restoring it gives events back to the system's default.
  StopHandler handler = nullptr;
  bool holdOthers = false;
};

StopHandlerScope::StopHandlerScope(StopHandler handler, StopHandlerOptions options)
    : previous_(std::make_unique<Previous>()) {
  previous_->handler = gHandler.load();
  previous_->holdOthers = gHoldOthers.load();
  Install(handler, options);
}

StopHandlerScope::~StopHandlerScope() {
  gHandler.store(previous_->handler);
  gHoldOthers.store(previous_->holdOthers);
}

void SetStopHandler(StopHandler handler, StopHandlerOptions options) {
  Install(handler, options);
}

void IgnoreFileSizeLimitSignal() {
  // Windows has no file-size limit signal: a write beyond a limit fails.
}

void WriteStandardErrorNow(const char* text) noexcept {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // The handle is null when the process has no standard error, as in a program without a console.
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(error, text, static_cast<DWORD>(lstrlenA(text)), &written, nullptr);
}

void ExitNow(int status) noexcept {
  ExitProcess(static_cast<UINT>(status));
}

bool StandardErrorIsTerminal() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  // Fails for a file or a pipe, which is how redirected output is told from a console.
  if (GetConsoleMode(handle, &mode) == 0) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  // A console that does not know the mode refuses it, and the result is then false.
  return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(win32::Utf8FromWide(wide[i], static_cast<int>(wcslen(wide[i]))));
  // The array and its strings are one block, so this single call frees them all, after the loop
  // has copied them.
  LocalFree(wide);
  return arguments;
}

// One manual-reset event serves both ends: Notify sets it, Drain resets it.
WakeChannel::~WakeChannel() {
  // Both fields hold the same handle, so it is closed once.
  if (IsOpen()) CloseHandle(reinterpret_cast<HANDLE>(readHandle_));
}

bool WakeChannel::Open() {
  // TRUE makes it manual-reset, FALSE leaves it unset at first. It stays set until Drain, so a
  // Notify before the loop waits is not lost, and several count as one.
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return false;
  readHandle_ = writeHandle_ = reinterpret_cast<std::intptr_t>(event);
  return true;
}

void WakeChannel::Notify() const noexcept {
  SetEvent(reinterpret_cast<HANDLE>(writeHandle_));
}

void WakeChannel::Drain() const {
  ResetEvent(reinterpret_cast<HANDLE>(readHandle_));
}

bool RunningAsRoot() {
  return false;
}

}  // namespace quellix::platform
