// quellix-cli: the collection jobs and exports of Quellix without windows.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings/AppPaths.h"

namespace {

const char* const kUsage =
    "Usage: quellix-cli [--config FILE] [--appdir DIR] [--host KIND=VALUE]... [--all-hosts VALUE] [--quiet]\n"
    "                   COMMAND ...\n"
    "\n"
    "Options:\n"
    "  --version      print the version and exit\n"
    "  --help         print this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--version") {
      std::printf("%s\n", quellix::ApplicationTitle());
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  std::fputs(kUsage, stderr);
  return 2;
}
