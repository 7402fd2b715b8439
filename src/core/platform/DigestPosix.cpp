/*
 * Computes digests and HMACs with OpenSSL's one-call functions into a stack buffer large enough
 * for any digest, and returns just the bytes written.
 */
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "core/platform/Digest.h"

namespace quellix::platform {
namespace {

const EVP_MD* Md(DigestKind kind) {
  return kind == DigestKind::Md5 ? EVP_md5() : EVP_sha256();
}

}  // namespace

std::string Digest(DigestKind kind, std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, Md(kind), nullptr) != 1) return {};
  // `size` is set by the call: 16 for MD5, 32 for SHA-256. The bytes are raw and may hold zeros,
  // so the length must go along.
  return {reinterpret_cast<const char*>(digest.data()), size};
}

std::string Hmac(DigestKind kind, std::string_view key, std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  // A null return means failure and gives an empty text.
  if (!HMAC(Md(kind), key.data(), static_cast<int>(key.size()), data, text.size(), digest.data(), &size)) return {};
  return {reinterpret_cast<const char*>(digest.data()), size};
}

void WipeSecret(std::string& text) {
  OPENSSL_cleanse(text.data(), text.size());
}

}  // namespace quellix::platform
