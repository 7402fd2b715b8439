#include "core/api/RequestSigner.h"

#include "core/platform/Digest.h"
#include "core/text/PercentEncoding.h"

namespace quellix::api {
namespace {

std::string UpperHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    out += kDigits[value >> 4];
    out += kDigits[value & 0x0F];
  }
  return out;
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
  // The names come from SignMethodName, so a new method needs its case there and a place in this
  // list.
  for (SignMethod method : {SignMethod::Md5, SignMethod::Hmac, SignMethod::HmacSha256}) {
    if (SignMethodName(method) == name) return method;
  }
  return std::nullopt;
}

std::string SigningText(const ApiParams& params) {
  std::string text;
  for (const auto& [name, value] : params) {
    // With a=1, b empty, c=2 and sign=X the text is "a1c2".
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
      std::string sign = UpperHex(platform::Digest(platform::DigestKind::Md5, wrapped));
      // The wrapped text holds the secret: clear it before it is freed.
      platform::WipeSecret(wrapped);
      return sign;
    }
    case SignMethod::Hmac:
      return UpperHex(platform::Hmac(platform::DigestKind::Md5, secret, text));
    case SignMethod::HmacSha256:
      return UpperHex(platform::Hmac(platform::DigestKind::Sha256, secret, text));
  }
  return {};
}

std::string PercentEncode(std::string_view text) {
  // The callback says which bytes to encode, so a space becomes %20 and not "+".
  return PercentEncodeBytes(text, [](unsigned char byte) {
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '_' || byte == '.' || byte == '~';
    return !plain;
  });
}

std::string EncodeParams(const ApiParams& params) {
  std::string out;
  for (const auto& [name, value] : params) {
    // After the first pair the text holds at least "=", so this test puts "&" between pairs and
    // not in front. Empty values are written too, as "name=".
    if (!out.empty()) out += '&';
    out += PercentEncode(name);
    out += '=';
    out += PercentEncode(value);
  }
  return out;
}

}  // namespace quellix::api
