// The desktop's secret store through libsecret, with the schema the desktop
// program's keychain library stores its entries under.

#include <libsecret/secret.h>

#include <cstdlib>

#include "cli/DesktopSecret.h"
#include "core/api/OpenPlatformSettings.h"

namespace quellix::cli {
namespace {

const SecretSchema* KeychainSchema() {
  static const SecretSchema schema = {"org.qt.keychain",
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

}  // namespace

std::string SecretFromSecretStore() {
  // Without the desktop's D-Bus there is no secret service to ask (a cron job, a
  // server); asking would only start one.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus == nullptr || *bus == '\0') return {};
  GError* error = nullptr;
  gchar* password = secret_password_lookup_sync(KeychainSchema(), nullptr, &error, "user", api::kSecretEntry, "server",
                                                api::kSecretService, "type", "plaintext", nullptr);
  if (error != nullptr) g_error_free(error);
  if (password == nullptr) return {};
  std::string secret(password);
  secret_password_free(password);
  return secret;
}

}  // namespace quellix::cli
