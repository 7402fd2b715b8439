// A system without a secret store that quellix-cli can ask: the desktop
// program's file is the only place.

#include "cli/DesktopSecret.h"

namespace quellix::cli {

std::string SecretFromSecretStore() {
  return {};
}

}  // namespace quellix::cli
