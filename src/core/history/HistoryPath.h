#pragma once

// Where the history file lives.

#include <string>

namespace quellix {

struct AppPaths;

// The history file for these paths: beside the executable in the portable
// layout, else $XDG_DATA_HOME/quellix/history.sqlite (~/.local/share/...).
std::string HistoryFilePath(const AppPaths& paths);

// The file whose lock a program holds while it continues the history's
// unfinished run, so that no second program continues it at the same time.
std::string ContinueLockPath(const std::string& historyPath);

}  // namespace quellix
