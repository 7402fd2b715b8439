#include <string>

#include "core/platform/Gb18030.h"
#include "core/platform/TextCodec.h"
#include "core/platform/Win32Support.h"

// UTF-8 through the system's code page; GB18030 (which holds GBK) by the
// tables of Gb18030.h, with iconv's mapping and its errors: a byte that starts
// no character is replaced on its own, a character cut short at the end once.
// For UTF-8 a sequence that cannot be converted is found by trying one to four
// bytes at a time and is replaced byte by byte.

namespace quellix::platform {
namespace {

void AppendWide(char32_t codePoint, std::wstring* wide) {
  if (codePoint <= 0xFFFF) {
    wide->push_back(static_cast<wchar_t>(codePoint));
    return;
  }
  const char32_t value = codePoint - 0x10000;
  wide->push_back(static_cast<wchar_t>(0xD800 + (value >> 10)));
  wide->push_back(static_cast<wchar_t>(0xDC00 + (value & 0x3FF)));
}

// GB18030 bytes to UTF-16; false when anything was replaced.
bool DecodeGb18030(std::string_view in, std::string_view replacement, Encoding to, std::wstring* wide,
                   std::string* out);

void EncodeGb18030(const std::wstring& wide, std::string* out) {
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t codePoint = static_cast<char16_t>(wide[i]);
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < wide.size()) {
      const char32_t low = static_cast<char16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    gb18030::EncodeOne(codePoint, out);
  }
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
  if (to == Encoding::Gb18030) {
    EncodeGb18030(wide, out);
    return;
  }
  const UINT codePage = CP_UTF8;
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return;
  const std::size_t at = out->size();
  out->resize(at + static_cast<std::size_t>(length));
  WideCharToMultiByte(codePage, 0, wide.data(), size, out->data() + at, length, nullptr, nullptr);
}

bool DecodeGb18030(std::string_view in, std::string_view replacement, Encoding to, std::wstring* wide,
                   std::string* out) {
  bool clean = true;
  std::size_t at = 0;
  while (at < in.size()) {
    const gb18030::Decoded decoded = gb18030::DecodeOne(in.substr(at));
    if (decoded.step == gb18030::Step::Character) {
      AppendWide(decoded.codePoint, wide);
      at += decoded.length;
      continue;
    }
    Encode(to, *wide, out);
    wide->clear();
    out->append(replacement);
    clean = false;
    if (decoded.step == gb18030::Step::Incomplete) break;
    ++at;
  }
  Encode(to, *wide, out);
  return clean;
}

}  // namespace

bool ConvertText(Encoding from, Encoding to, std::string_view in, std::string_view replacement, std::string* out) {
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
  if (in.empty()) return true;
  if (from == Encoding::Gb18030) return DecodeGb18030(in, replacement, to, &wide, out);
  const UINT codePage = CP_UTF8;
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
