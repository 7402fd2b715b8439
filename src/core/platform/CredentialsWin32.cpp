/*
 * Reads a generic credential by name and copies its bytes out, then clears and frees the system's
 * buffer.
 */
#include "core/platform/Credentials.h"
#include "core/platform/Utf8Path.h"
#include "core/platform/Win32Support.h"
// After windows.h, which it needs.
#include <wincred.h>

namespace quellix::platform {

bool ReadStoredSecret(const std::string& name, std::string* secret) {
  const std::wstring target = Utf8Path(name).wstring();
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential) || credential == nullptr) return false;
  secret->assign(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
  // The copy must come first, and the wipe before CredFree, which ends the use of this memory.
  SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  CredFree(credential);
  // A credential with an empty secret counts as none.
  return !secret->empty();
}

}  // namespace quellix::platform
