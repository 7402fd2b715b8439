#include <stdexcept>

#include "core/platform/TextCodec.h"
#include "core/platform/Win32Support.h"

// The conversions through the system's code pages: 54936 is GB18030, which
// holds GBK. A sequence that cannot be converted is found by trying one to
// four bytes at a time and is replaced byte by byte; a truncated sequence at
// the end is thus replaced once per byte, where iconv replaces it once.

namespace quellix::platform {
namespace {

constexpr UINT kGb18030 = 54936;

UINT CodePageOf(Encoding encoding) {
  return encoding == Encoding::Gb18030 ? kGb18030 : CP_UTF8;
}

// Decodes the bytes strictly; false when they are not (wholly) valid.
bool Decode(UINT codePage, const char* bytes, int size, std::wstring* wide) {
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0);
  if (length <= 0) return false;
  const std::size_t at = wide->size();
  wide->resize(at + static_cast<std::size_t>(length));
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, wide->data() + at, length);
  return true;
}

void Encode(Encoding to, const std::wstring& wide, std::string* out) {
  if (wide.empty()) return;
  if (to == Encoding::Utf16Le) {
    for (const wchar_t unit : wide) {
      out->push_back(static_cast<char>(unit & 0xFF));
      out->push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
    return;
  }
  const UINT codePage = CodePageOf(to);
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return;
  const std::size_t at = out->size();
  out->resize(at + static_cast<std::size_t>(length));
  WideCharToMultiByte(codePage, 0, wide.data(), size, out->data() + at, length, nullptr, nullptr);
}

}  // namespace

bool ConvertText(Encoding from, Encoding to, std::string_view in, std::string_view replacement, std::string* out) {
  if (!IsValidCodePage(kGb18030)) throw std::runtime_error("the system cannot convert GB18030 (code page 54936)");
  out->clear();
  std::wstring wide;
  if (from == Encoding::Utf16Le) {
    for (std::size_t i = 0; i + 1 < in.size(); i += 2) {
      wide.push_back(
          static_cast<wchar_t>(static_cast<unsigned char>(in[i]) | (static_cast<unsigned char>(in[i + 1]) << 8)));
    }
    Encode(to, wide, out);
    if (in.size() % 2 == 0) return true;
    out->append(replacement);
    return false;
  }
  const UINT codePage = CodePageOf(from);
  if (in.empty()) return true;
  if (Decode(codePage, in.data(), static_cast<int>(in.size()), &wide)) {
    Encode(to, wide, out);
    return true;
  }
  bool clean = true;
  std::size_t at = 0;
  while (at < in.size()) {
    bool decoded = false;
    for (std::size_t length = 1; length <= 4 && at + length <= in.size() && !decoded; ++length) {
      decoded = Decode(codePage, in.data() + at, static_cast<int>(length), &wide);
      if (decoded) at += length;
    }
    if (decoded) continue;
    Encode(to, wide, out);
    wide.clear();
    out->append(replacement);
    clean = false;
    ++at;
  }
  Encode(to, wide, out);
  return clean;
}

}  // namespace quellix::platform
