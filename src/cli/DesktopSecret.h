#pragma once

// The app secret as the desktop program stored it, for quellix-cli runs that
// name none (no --app-secret-file, no QUELLIX_APP_SECRET): the desktop's
// secret store, where the desktop program keeps it (api::kSecretService and
// api::kSecretEntry; on Linux through libsecret, asked only when the
// desktop's D-Bus is there), then the file the desktop program uses when there is no secret store
// (api::kSecretFileName beside its config.ini, first line).

#include <string>

namespace quellix::cli {

// Looks in the secret store, then in the file beside configFile; empty when
// neither holds a secret. When the secret comes from the file and fromFile
// is set, *fromFile is the file's name (UTF-8); else it is left empty.
std::string FindDesktopSecret(const std::string& configFile, std::string* fromFile = nullptr);

// The secret store only: the secret, or empty when there is none (or no
// store). One implementation per system (DesktopSecretLibsecret.cpp,
// DesktopSecretNone.cpp).
std::string SecretFromSecretStore();

}  // namespace quellix::cli
