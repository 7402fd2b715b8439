/*
 * Asks the system's secret store first and reads the file beside the given config.ini only when
 * the store gives nothing. A missing or unreadable file counts as no secret: the reason stays in a
 * local string and the caller gets an empty result.
 */
#include "cli/DesktopSecret.h"

#include <filesystem>
#include <system_error>

#include "core/api/OpenPlatformSettings.h"
#include "core/platform/Utf8Path.h"

namespace quellix::cli {

std::string FindDesktopSecret(const std::string& configFile, std::string* fromFile) {
  if (fromFile != nullptr) fromFile->clear();
  std::string secret = SecretFromSecretStore();
  if (!secret.empty()) return secret;
  const std::filesystem::path file = platform::Utf8Path(configFile).parent_path() / api::kSecretFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return {};
  std::string problem;
  if (!api::ReadSecretFile(platform::Utf8Text(file), &secret, &problem)) return {};
  if (fromFile != nullptr && !secret.empty()) *fromFile = platform::Utf8Text(file);
  return secret;
}

}  // namespace quellix::cli
