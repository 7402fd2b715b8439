#include "core/history/HistoryPath.h"

#include <cstdlib>

#include "core/settings/AppPaths.h"

namespace quellix {
namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

std::string HistoryFilePath(const AppPaths& paths) {
  // Portable: config.ini lies beside the executable, and so does the history.
  if (!paths.appDir.empty() && paths.configFile == paths.appDir + "config.ini") {
    return paths.appDir + "history.sqlite";
  }
  std::string dataHome;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
    dataHome = WithSlash(xdg);
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dataHome = WithSlash(home) + ".local/share/";
  } else {
    dataHome = "./";
  }
  return dataHome + "quellix/history.sqlite";
}

}  // namespace quellix
