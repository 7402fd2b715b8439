#include "core/api/RequestSigner.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "core/text/PercentEncoding.h"

namespace quellix::api {
namespace {

std::string UpperHex(const unsigned char* bytes, unsigned int size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(std::string::size_type{size} * 2);
  for (unsigned int i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string Md5Hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_md5(), nullptr) != 1) return {};
  return UpperHex(digest.data(), size);
}

std::string HmacHex(const EVP_MD* md, std::string_view key, std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  if (!HMAC(md, key.data(), static_cast<int>(key.size()), data, text.size(), digest.data(), &size)) return {};
  return UpperHex(digest.data(), size);
}

}  // namespace

std::string_view SignMethodName(SignMethod method) {
  switch (method) {
    case SignMethod::Md5:
      return "md5";
    case SignMethod::Hmac:
      return "hmac";
    case SignMethod::HmacSha256:
      return "hmac-sha256";
  }
  return "md5";
}

std::optional<SignMethod> SignMethodFromName(std::string_view name) {
  for (SignMethod method : {SignMethod::Md5, SignMethod::Hmac, SignMethod::HmacSha256}) {
    if (SignMethodName(method) == name) return method;
  }
  return std::nullopt;
}

std::string SigningText(const ApiParams& params) {
  std::string text;
  for (const auto& [name, value] : params) {
    if (name == "sign" || name.empty() || value.empty()) continue;
    text += name;
    text += value;
  }
  return text;
}

std::string SignRequest(const ApiParams& params, std::string_view secret, SignMethod method) {
  const std::string text = SigningText(params);
  switch (method) {
    case SignMethod::Md5: {
      std::string wrapped;
      wrapped.reserve(text.size() + 2 * secret.size());
      wrapped.append(secret).append(text).append(secret);
      std::string sign = Md5Hex(wrapped);
      // The wrapped text holds the secret: clear it before it is freed.
      OPENSSL_cleanse(wrapped.data(), wrapped.size());
      return sign;
    }
    case SignMethod::Hmac:
      return HmacHex(EVP_md5(), secret, text);
    case SignMethod::HmacSha256:
      return HmacHex(EVP_sha256(), secret, text);
  }
  return {};
}

std::string PercentEncode(std::string_view text) {
  return PercentEncodeBytes(text, [](unsigned char byte) {
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '_' || byte == '.' || byte == '~';
    return !plain;
  });
}

std::string EncodeParams(const ApiParams& params) {
  std::string out;
  for (const auto& [name, value] : params) {
    if (!out.empty()) out += '&';
    out += PercentEncode(name);
    out += '=';
    out += PercentEncode(value);
  }
  return out;
}

}  // namespace quellix::api
