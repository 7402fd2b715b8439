#pragma once

// The system's store of credentials, for a secret the user keeps there
// instead of in a file or the environment. Windows: a generic credential of
// the Credential Manager (CredReadW); POSIX has none that quellix-cli reads.

#include <string>

namespace quellix::platform {

// The secret kept under `name` (UTF-8), its bytes as they are stored; false
// when there is none.
bool ReadStoredSecret(const std::string& name, std::string* secret);

}  // namespace quellix::platform
