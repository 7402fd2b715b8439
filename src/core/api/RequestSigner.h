#pragma once

// Signing of open-platform gateway requests. Every parameter except "sign"
// and except empty ones is sorted by name in byte order and concatenated as
// name1value1name2value2... (UTF-8). "md5" is the upper-case hex MD5 of
// secret + concatenation + secret; "hmac" the upper-case hex HMAC-MD5 keyed
// with the secret over the concatenation; "hmac-sha256" the same with SHA-256.
//
// The secret passes through these functions only; nothing here keeps, logs or
// returns it.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quellix::api {

enum class SignMethod { Md5, Hmac, HmacSha256 };

// "md5", "hmac", "hmac-sha256": the value of the sign_method parameter.
std::string_view SignMethodName(SignMethod method);
std::optional<SignMethod> SignMethodFromName(std::string_view name);

// Parameters by name; std::map keeps them in byte order.
using ApiParams = std::map<std::string, std::string>;

// The text that is signed: name + value of every non-empty parameter other
// than "sign", in byte order of the names.
std::string SigningText(const ApiParams& params);

// The upper-case hex signature of params with this secret and method.
std::string SignRequest(const ApiParams& params, std::string_view secret, SignMethod method);

// Percent-encoding of a query or form value (UTF-8 bytes): letters, digits
// and "-_.~" stay, every other byte becomes %XX.
std::string PercentEncode(std::string_view text);

// name=value&name=value... with both sides percent-encoded, in byte order.
std::string EncodeParams(const ApiParams& params);

}  // namespace quellix::api
