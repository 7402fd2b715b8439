#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/platform/Folders.h"

namespace quellix::platform {
namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::string ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return WithSlash(exe.parent_path().string());
}

std::string UserConfigHome() {
  if (const char* xdg = Variable("XDG_CONFIG_HOME")) return WithSlash(xdg);
  if (const char* home = Variable("HOME")) return WithSlash(home) + ".config/";
  return {};
}

std::string UserDataHome() {
  if (const char* xdg = Variable("XDG_DATA_HOME"); xdg && xdg[0] == '/') return WithSlash(xdg);
  if (const char* home = Variable("HOME")) return WithSlash(home) + ".local/share/";
  return {};
}

std::string WorkingFolder() {
  std::error_code ec;
  return WithSlash(std::filesystem::current_path(ec).string());
}

}  // namespace quellix::platform
