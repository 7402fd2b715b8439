#pragma once

// The process and its console: the stop requests of Ctrl+C and SIGTERM (Win32:
// Ctrl+C, Ctrl+Break and closing the console), writing to standard error from
// such a handler, ending at once, the environment and the user's rights.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quellix::platform {

enum class StopRequest { Interrupt, Terminate };

// Runs inside a signal handler (POSIX) or on the console's control thread
// (Win32): it may only touch lock-free atomics and call the functions marked
// "handler-safe" below.
using StopHandler = void (*)(StopRequest request);

struct StopHandlerOptions {
  // While the handler runs, a second request waits for it to end.
  bool holdOtherRequests = false;
  // A system call interrupted by the request goes on (SA_RESTART).
  bool restartCalls = false;
};

// Lets `handler` take Ctrl+C and SIGTERM from now on, until the scope ends;
// the handlers before it come back then.
class StopHandlerScope {
 public:
  StopHandlerScope(StopHandler handler, StopHandlerOptions options);
  ~StopHandlerScope();
  StopHandlerScope(const StopHandlerScope&) = delete;
  StopHandlerScope& operator=(const StopHandlerScope&) = delete;

 private:
  struct Previous;
  std::unique_ptr<Previous> previous_;
};

// Lets `handler` take Ctrl+C and SIGTERM for the rest of the program.
void SetStopHandler(StopHandler handler, StopHandlerOptions options);

// A write beyond the file-size limit fails as any other write instead of
// ending the program (SIGXFSZ ignored; nothing to do on Win32).
void IgnoreFileSizeLimitSignal();

// Writes the text to standard error unbuffered. Handler-safe.
void WriteStandardErrorNow(const char* text) noexcept;

// Ends the process at once with the status, running no clean-up.
// Handler-safe.
[[noreturn]] void ExitNow(int status) noexcept;

// Whether standard error is a terminal (a console) that takes the terminal's
// control sequences (Win32: one that accepts virtual-terminal processing,
// which this turns on).
bool StandardErrorIsTerminal();

// Sets the console up for the program's UTF-8 output: Win32: the console's
// output code page becomes UTF-8, standard output and error are written and
// standard input is read without line-end translation, as on POSIX; nothing
// to do on POSIX.
void PrepareConsole();

// The program's arguments as UTF-8 text: Win32 reads them from the wide
// command line (the narrow argv is in the system's code page); POSIX takes
// argv as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// A wake-up from a stop handler to an event loop: Notify() is handler-safe;
// the loop watches Handle() (POSIX: the read end of a pipe, for a socket
// notifier; Win32: an event handle, for an event notifier) and calls Drain()
// when woken.
class WakeChannel {
 public:
  WakeChannel() = default;
  ~WakeChannel();
  WakeChannel(const WakeChannel&) = delete;
  WakeChannel& operator=(const WakeChannel&) = delete;

  bool Open();
  bool IsOpen() const { return readHandle_ != kNone; }
  std::intptr_t Handle() const { return readHandle_; }
  void Notify() const noexcept;
  void Drain() const;

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t readHandle_ = kNone;
  std::intptr_t writeHandle_ = kNone;
};

// Whether the program runs with the rights of the superuser (never on Win32).
bool RunningAsRoot();

}  // namespace quellix::platform
