/*
 * Derives three path strings from a single folder. Detect passes the executable's folder to
 * ForAppDir, which probes the disk and settles the data folder first and the configuration file
 * second, while InFolder makes no probe. Paths are joined by appending text, so a folder needs its
 * trailing slash before a file name is added.
 */
#include "core/settings/AppPaths.h"

#include <filesystem>
#include <system_error>

#include "core/platform/Files.h"
#include "core/platform/Folders.h"
#include "core/platform/Utf8Path.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;

// Testing for empty first keeps back() off an empty string, where it is undefined.
std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The home folder is joined without a separator, so it must end in '/' unless it is empty.
std::string UserConfigDir() {
  const std::string home = platform::UserConfigHome();
  return home.empty() ? "./" : home + "quellix/";
}

}  // namespace

std::string ExecutableDir() {
  const std::string folder = platform::ExecutableFolder();
  return folder.empty() ? platform::WorkingFolder() : folder;
}

AppPaths AppPaths::ForAppDir(const std::string& dir) {
  AppPaths paths;
  paths.appDir = WithSlash(dir);
  std::error_code ec;
  // Unpacked (or the build folder): the data lies beside the executable and
  // config.ini is kept there too, as long as the folder can be written.
  const fs::path appDir = platform::Utf8Path(paths.appDir);
  // With ec a failed probe does not throw; it yields false and selects the installed arrangement.
  const bool portable = fs::exists(appDir / "template", ec);
  if (portable) {
    paths.dataDir = paths.appDir;
  } else {
    // Installed: bin/ beside share/quellix/.
    paths.dataDir = WithSlash(platform::Utf8Text((appDir / ".." / "share" / "quellix").lexically_normal()));
  }
  if (portable && platform::IsWritableFolder(appDir)) {
    paths.configFile = paths.appDir + "config.ini";
  } else {
    const std::string dirOfConfig = UserConfigDir();
    // Created now so that config.ini has a folder when it is saved; a failure is not reported.
    fs::create_directories(platform::Utf8Path(dirOfConfig), ec);
    paths.configFile = dirOfConfig + "config.ini";
  }
  return paths;
}

AppPaths AppPaths::InFolder(const std::string& dir) {
  AppPaths paths;
  paths.appDir = WithSlash(dir);
  paths.dataDir = paths.appDir;
  paths.configFile = paths.appDir + "config.ini";
  return paths;
}

AppPaths AppPaths::Detect() {
  return ForAppDir(ExecutableDir());
}

const char* VersionText() {
  return QUELLIX_VERSION_TEXT;
}
const char* ApplicationTitle() {
  return "Quellix " QUELLIX_VERSION_TEXT;
}
const char* LicenceLine() {
  return "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>";
}
const char* BuildDefaultPid() {
  return QUELLIX_DEFAULT_PID;
}

}  // namespace quellix
