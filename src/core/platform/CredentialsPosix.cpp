#include "core/platform/Credentials.h"

namespace quellix::platform {

// The desktop keeps its secret through the secret service; the command line
// takes it from a file or the environment.
bool ReadStoredSecret(const std::string& /*name*/, std::string* /*secret*/) {
  return false;
}

}  // namespace quellix::platform
