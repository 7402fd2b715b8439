#pragma once

// The folders the system gives a program: its own, and the user's folders
// for configuration and data. Every folder is UTF-8 text ending in '/', or
// empty when the system names none.

#include <string>

namespace quellix::platform {

// The folder of the running executable (/proc/self/exe; Win32
// GetModuleFileNameW); empty when it cannot be found.
std::string ExecutableFolder();

// The folder under which programs keep their configuration: $XDG_CONFIG_HOME,
// else $HOME/.config/ (Win32: %APPDATA%).
std::string UserConfigHome();

// The folder under which programs keep their data: $XDG_DATA_HOME when it is
// an absolute path, else $HOME/.local/share/ (Win32: %LOCALAPPDATA%).
std::string UserDataHome();

// The working folder, ending in '/'.
std::string WorkingFolder();

}  // namespace quellix::platform
