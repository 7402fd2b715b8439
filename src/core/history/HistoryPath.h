#pragma once

// Where the history file lives.

#include <string>

namespace quellix {

struct AppPaths;

// The history file for these paths: beside the executable in the portable
// layout, else $XDG_DATA_HOME/quellix/history.sqlite (~/.local/share/...).
std::string HistoryFilePath(const AppPaths& paths);

}  // namespace quellix
