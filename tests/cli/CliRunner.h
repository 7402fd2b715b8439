#pragma once

// Runs quellix-cli as a program, the way a script does, and collects its
// exit status and standard output. A scratch folder serves as its program
// folder (so it never reads the build folder's config.ini).

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace quellix::testing {

struct CliOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// How often `what` stands in text, not overlapping.
inline int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class ScratchFolder {
 public:
  ScratchFolder() {
#ifdef _WIN32
    std::string pattern = platform::Utf8Text(std::filesystem::temp_directory_path() / "quellix-cli-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#else
    char pattern[] = "/tmp/quellix-cli-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
#endif
  }
  ~ScratchFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(platform::Utf8Path(path_), error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const {
    return path_;
  }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

// The built program's templates in a scratch program folder: a link on
// POSIX, a copy on Windows (where making links needs a right of its own).
inline void ShareTemplates(const std::string& appDir) {
  const std::filesystem::path templates = platform::Utf8Path(quellix::testing::BinDir() + "/template");
  const std::filesystem::path target = platform::Utf8Path(appDir) / "template";
#ifdef _WIN32
  std::filesystem::copy(templates, target, std::filesystem::copy_options::recursive);
#else
  std::filesystem::create_directory_symlink(templates, target);
#endif
}

#ifdef _WIN32
// One argument of a Windows command line, quoted as CommandLineToArgvW reads it.
inline std::wstring WindowsArgument(const std::string& text) {
  const std::wstring wide = platform::Utf8Path(text).wstring();
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : wide) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// A file the child inherits as a standard handle.
inline HANDLE InheritedFile(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(platform::Utf8Path(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

// quellix-cli --appdir APPDIR ARGS..., with stdinText on standard input when
// given, under the locale named (LC_ALL; the messages are English under "C";
// Windows passes no locale: the messages there are English).
inline CliOutcome RunCli(const std::string& appDir, const std::vector<std::string>& args,
                         const std::string* stdinText = nullptr, const std::string& locale = "C") {
  const std::string errFile = appDir + "/.stderr";
#ifdef _WIN32
  (void)locale;
  const std::string outFile = appDir + "/.stdout";
  const std::string inFile = stdinText != nullptr ? appDir + "/.stdin" : "NUL";
  if (stdinText != nullptr) std::ofstream(platform::Utf8Path(inFile), std::ios::binary) << *stdinText;
  std::wstring command =
      WindowsArgument(quellix::testing::BinDir() + "/quellix-cli.exe") + L" --appdir " + WindowsArgument(appDir);
  for (const std::string& arg : args) command += L" " + WindowsArgument(arg);
  CliOutcome outcome;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritedFile(inFile, false);
  startup.hStdOutput = InheritedFile(outFile, true);
  startup.hStdError = InheritedFile(errFile, true);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) outcome.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  outcome.out = ReadAll(outFile);
  outcome.err = ReadAll(errFile);
  return outcome;
#else
  std::string command = "LANGUAGE= LC_ALL=" + ShellQuoted(locale) + " " +
                        ShellQuoted(quellix::testing::BinDir() + "/quellix-cli") + " --appdir " + ShellQuoted(appDir);
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  if (stdinText != nullptr) {
    const std::string inFile = appDir + "/.stdin";
    std::ofstream(inFile, std::ios::binary) << *stdinText;
    command += " <" + ShellQuoted(inFile);
  } else {
    command += " </dev/null";
  }
  command += " 2>" + ShellQuoted(errFile);

  CliOutcome outcome;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
  const int raw = ::pclose(pipe);
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.err = ReadAll(errFile);
  return outcome;
#endif
}

}  // namespace quellix::testing
