#include <windows.h>

#include <shlobj.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/platform/Folders.h"
#include "core/platform/Utf8Path.h"
#include "core/platform/Win32Support.h"

namespace quellix::platform {
namespace {

namespace fs = std::filesystem;

// The folder as UTF-8 with '/' between its parts and at its end.
std::string FolderText(const fs::path& folder) {
  const std::u8string text = folder.generic_u8string();
  std::string result(text.begin(), text.end());
  if (result.empty() || result.back() != '/') result += '/';
  return result;
}

// A known folder of the user, else the environment variable naming it.
std::string KnownFolder(REFKNOWNFOLDERID id, const wchar_t* variable) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path != nullptr) folder = FolderText(fs::path(path));
  CoTaskMemFree(path);
  if (!folder.empty()) return folder;
  const DWORD size = GetEnvironmentVariableW(variable, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(variable, value.data(), size);
  if (length == 0 || length >= size) return {};
  value.resize(length);
  return FolderText(fs::path(value));
}

}  // namespace

std::string ExecutableFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return FolderText(fs::path(std::wstring(buffer.data(), length)).parent_path());
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string UserConfigHome() {
  return KnownFolder(FOLDERID_RoamingAppData, L"APPDATA");
}

std::string UserDataHome() {
  return KnownFolder(FOLDERID_LocalAppData, L"LOCALAPPDATA");
}

std::string WorkingFolder() {
  std::error_code ec;
  return FolderText(fs::current_path(ec));
}

}  // namespace quellix::platform
