#pragma once

// Percent-encoding of the bytes an address must not carry as they are. Each
// place that builds an address decides which bytes those are; the encoding
// itself (upper-case hexadecimal, byte by byte, other bytes unchanged) is
// this one.

#include <string>
#include <string_view>

namespace quellix {

// Every byte for which mustEncode(byte) is true becomes "%XY".
template <typename MustEncode>
std::string PercentEncodeBytes(std::string_view text, MustEncode mustEncode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (mustEncode(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace quellix
