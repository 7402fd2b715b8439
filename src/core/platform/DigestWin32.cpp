/*
 * Digest and Hmac both go through Hash, which opens a CNG provider, feeds the whole text to one
 * hash object and closes both handles again. A failure at any step gives an empty text.
 */
#include <string>

#include "core/platform/Digest.h"
#include "core/platform/Win32Support.h"
// After windows.h, which it needs.
#include <bcrypt.h>

namespace quellix::platform {
namespace {

// One hash of the CNG provider of `kind`, keyed (HMAC) when `key` is given.
std::string Hash(DigestKind kind, const std::string_view* key, std::string_view text) {
  const wchar_t* algorithm = kind == DigestKind::Md5 ? BCRYPT_MD5_ALGORITHM : BCRYPT_SHA256_ALGORITHM;
  BCRYPT_ALG_HANDLE provider = nullptr;
  // The provider must be opened for HMAC, or a key given to BCryptCreateHash would not be
  // accepted.
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, key != nullptr ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0)))
    return {};
  std::string digest;
  DWORD size = 0;
  ULONG written = 0;
  BCRYPT_HASH_HANDLE hash = nullptr;
  auto* secret = key != nullptr ? reinterpret_cast<PUCHAR>(const_cast<char*>(key->data())) : nullptr;
  const auto secretSize = key != nullptr ? static_cast<ULONG>(key->size()) : 0;
  // The digest's length is asked of the provider, 16 bytes for MD5 and 32 for SHA-256, and
  // BCryptFinishHash needs a buffer of exactly that size.
  if (BCRYPT_SUCCESS(
          BCryptGetProperty(provider, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&size), sizeof size, &written, 0)) &&
      BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, secret, secretSize, 0))) {
    digest.assign(size, '\0');
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(text.data()));
    if (!BCRYPT_SUCCESS(BCryptHashData(hash, data, static_cast<ULONG>(text.size()), 0)) ||
        !BCRYPT_SUCCESS(BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), size, 0)))
      digest.clear();
    // The hash object goes before the provider it was made from.
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(provider, 0);
  return digest;
}

}  // namespace

std::string Digest(DigestKind kind, std::string_view text) {
  return Hash(kind, nullptr, text);
}

std::string Hmac(DigestKind kind, std::string_view key, std::string_view text) {
  // Passing the address keeps an empty key apart from no key: it still gives an HMAC.
  return Hash(kind, &key, text);
}

void WipeSecret(std::string& text) {
  SecureZeroMemory(text.data(), text.size());
}

}  // namespace quellix::platform
