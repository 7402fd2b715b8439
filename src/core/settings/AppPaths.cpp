/*
 * Derives every path from a single folder. Detect passes the folder of the running executable to
 * ForAppDir, which checks for a "template" entry and for write access to choose the data folder
 * and the place of config.ini. Paths are joined by plain concatenation, so each folder string goes
 * through WithSlash first.
 */
#include "core/settings/AppPaths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quellix {
namespace {

namespace fs = std::filesystem;

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

bool IsWritableDir(const std::string& dir) {
  return ::access(dir.c_str(), W_OK) == 0;
}

std::string UserConfigDir() {
  // A variable that is set but empty counts as unset. Without either variable the result is
  // relative to the current directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return WithSlash(xdg) + "quellix/";
  if (const char* home = std::getenv("HOME"); home && *home) return WithSlash(home) + ".config/quellix/";
  return "./";
}

}  // namespace

std::string ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return WithSlash(fs::current_path(ec).string());
  return WithSlash(exe.parent_path().string());
}

AppPaths AppPaths::ForAppDir(const std::string& dir) {
  AppPaths paths;
  paths.appDir = WithSlash(dir);
  std::error_code ec;
  // Unpacked (or the build folder): the data lies beside the executable and
  // config.ini is kept there too, as long as the folder can be written.
  const bool portable = fs::exists(paths.appDir + "template", ec);
  // With the error code overload a failed check does not throw and counts as not portable.
  // "/usr/bin/" then gives "/usr/share/quellix/", worked out on the text alone.
  if (portable) {
    paths.dataDir = paths.appDir;
  } else {
    // Installed: bin/ beside share/quellix/.
    paths.dataDir = WithSlash((fs::path(paths.appDir) / ".." / "share" / "quellix").lexically_normal().string());
  }
  if (portable && IsWritableDir(paths.appDir)) {
    paths.configFile = paths.appDir + "config.ini";
  } else {
    const std::string dirOfConfig = UserConfigDir();
    // A failure here does not throw; configFile is set either way.
    fs::create_directories(dirOfConfig, ec);
    paths.configFile = dirOfConfig + "config.ini";
  }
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
