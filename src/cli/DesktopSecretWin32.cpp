// Windows: the desktop program keeps the secret in the Credential Manager,
// as a generic credential named "SERVICE/ENTRY".

#include <string>

#include "cli/DesktopSecret.h"
#include "core/api/OpenPlatformSettings.h"
#include "core/platform/Credentials.h"

namespace quellix::cli {

std::string SecretFromSecretStore() {
  std::string secret;
  if (!platform::ReadStoredSecret(std::string(api::kSecretService) + "/" + api::kSecretEntry, &secret)) return {};
  return secret;
}

}  // namespace quellix::cli
