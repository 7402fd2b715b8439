#pragma once

// Where the program finds its files. appDir is the executable's folder. When
// the template folder lies beside the executable (an unpacked archive, the
// build folder), the manual and config.ini live there too. Otherwise the
// program is installed: templates and manual are read from share/quellix
// beside bin/, and config.ini lives in the user's configuration folder. It
// also moves there when the executable's folder cannot be written.

#include <string>

namespace quellix {

struct AppPaths {
  std::string appDir;      // the executable's folder, with a trailing '/'
  std::string dataDir;     // holds "template/" and "help/", with a trailing '/'
  std::string configFile;  // config.ini

  // Works the paths out for the running executable.
  static AppPaths Detect();
  // The paths for an executable in appDir (for tests).
  static AppPaths ForAppDir(const std::string& appDir);
  // Everything in one folder, whatever it holds (--appdir): config.ini and
  // the history in it, the templates and manual read from it.
  static AppPaths InFolder(const std::string& dir);
};

// The running executable's folder with a trailing '/'.
std::string ExecutableDir();

const char* VersionText();       // "V2.0"
const char* ApplicationTitle();  // "Quellix V2.0"
// One line naming the licence, printed under the title by --version and
// shown with the version in the desktop program.
const char* LicenceLine();
// The PID of the build (empty unless the builder set one).
const char* BuildDefaultPid();

}  // namespace quellix
