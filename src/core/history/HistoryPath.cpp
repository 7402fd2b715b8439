#include "core/history/HistoryPath.h"

#include "core/platform/Folders.h"
#include "core/settings/AppPaths.h"

namespace quellix {

std::string HistoryFilePath(const AppPaths& paths) {
  // Portable: config.ini lies beside the executable, and so does the history.
  if (!paths.appDir.empty() && paths.configFile == paths.appDir + "config.ini") {
    return paths.appDir + "history.sqlite";
  }
  std::string dataHome = platform::UserDataHome();
  if (dataHome.empty()) dataHome = "./";
  return dataHome + "quellix/history.sqlite";
}

std::string ContinueLockPath(const std::string& historyPath) {
  return historyPath + "-continue.lock";
}

}  // namespace quellix
