#pragma once

// Runs quellix-cli as a program, the way a script does, and collects its
// exit status and standard output. A scratch folder serves as its program
// folder (so it never reads the build folder's config.ini).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
    char pattern[] = "/tmp/quellix-cli-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    if (!path_.empty()) std::system(("rm -rf " + ShellQuoted(path_)).c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// quellix-cli --appdir APPDIR ARGS..., with stdinText on standard input when
// given, under the locale named (LC_ALL; the messages are English under "C").
inline CliOutcome RunCli(const std::string& appDir, const std::vector<std::string>& args,
                         const std::string* stdinText = nullptr, const std::string& locale = "C") {
  const std::string errFile = appDir + "/.stderr";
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
}

}  // namespace quellix::testing
