#pragma once

// Message digests for the open platform's signatures: MD5 and SHA-256, plain
// and as HMAC. OpenSSL's libcrypto on POSIX; the system's CNG (BCrypt) on
// Windows.

#include <string>
#include <string_view>

namespace quellix::platform {

enum class DigestKind { Md5, Sha256 };

// The raw digest bytes of `text`; empty when the system cannot compute it.
std::string Digest(DigestKind kind, std::string_view text);

// The raw HMAC bytes of `text` keyed with `key`; empty when the system cannot
// compute it.
std::string Hmac(DigestKind kind, std::string_view key, std::string_view text);

// Overwrites the bytes of a text that held a secret, in a way the compiler
// does not leave out.
void WipeSecret(std::string& text);

}  // namespace quellix::platform
