#pragma once

// Where the program finds its files. AppDir is the executable's folder, as
// for an unpacked archive: config.ini, the template folder and the manual
// live beside the executable. When that folder is not writable (a system-wide
// install), config.ini lives in the user's configuration folder, and the
// templates and manual are read from the install's data folder.

#include <string>

namespace quellix {

struct AppPaths {
  std::string appDir;      // the executable's folder, with a trailing '/'
  std::string dataDir;     // holds "template/" and "help/", with a trailing '/'
  std::string configFile;  // config.ini

  // Works the paths out for the running executable.
  static AppPaths Detect();
  // The paths for an executable in appDir (for tests and --appdir).
  static AppPaths ForAppDir(const std::string& appDir);
};

// The running executable's folder with a trailing '/'.
std::string ExecutableDir();

const char* VersionText();     // "V2.0"
const char* ApplicationTitle();  // "Quellix V2.0"
// The PID of the build (empty unless the builder set one).
const char* BuildDefaultPid();

}  // namespace quellix
