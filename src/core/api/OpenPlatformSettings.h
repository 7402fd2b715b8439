#pragma once

// Section "OpenPlatform" of config.ini: which source the first tab collects
// from (the affiliate pages or the open platform's API), the search method,
// the sign method, the material id and the app key. The app secret is never
// part of it: the desktop program keeps it in the desktop's secret store (or
// a file of its own with mode 0600), quellix-cli reads it from the
// environment or from a file that the user names.

#include <optional>
#include <string>
#include <string_view>

#include "core/api/RequestSigner.h"

namespace quellix {
class ProfileFile;
}

namespace quellix::api {

inline constexpr std::string_view kOpenPlatformSection = "OpenPlatform";
// The environment variable quellix-cli reads the secret from.
inline constexpr const char* kAppSecretVariable = "QUELLIX_APP_SECRET";
// Where the desktop program keeps the secret: its entry in the desktop's
// secret store (service and entry name), or without a store the file of this
// name beside config.ini. quellix-cli looks in both when given no secret.
inline constexpr const char* kSecretService = "quellix";
inline constexpr const char* kSecretEntry = "open-platform-app-secret";
inline constexpr const char* kSecretFileName = "openplatform-secret";

enum class RowSource { Pages, Api };
std::string_view RowSourceName(RowSource source);  // "pages", "api"
std::optional<RowSource> RowSourceFromName(std::string_view name);

struct OpenPlatformSettings {
  RowSource source = RowSource::Pages;
  std::string method = "taobao.tbk.dg.material.optional.upgrade";
  SignMethod signMethod = SignMethod::Md5;
  std::string materialId;
  std::string appKey;
  bool operator==(const OpenPlatformSettings&) const = default;
};

// Reads section "OpenPlatform"; missing keys and values that are not one of
// the known ones give the defaults. A key named "app_secret" is ignored.
OpenPlatformSettings LoadOpenPlatformSettings(const ProfileFile& profile);
// Writes the five keys (never a secret).
void SaveOpenPlatformSettings(ProfileFile& profile, const OpenPlatformSettings& settings);

// The secret in a file: its first line without the line end and without
// surrounding blanks. False with *error set (naming the file, never its
// content) when the file cannot be read or holds no secret.
bool ReadSecretFile(const std::string& path, std::string* secret, std::string* error);
// The secret in the text of such a file (empty when its first line is blank).
std::string SecretOfFileText(std::string_view text);
// The most bytes a secret file may have.
inline constexpr std::size_t kMaxSecretFileBytes = 4096;

}  // namespace quellix::api
