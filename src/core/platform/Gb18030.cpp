#include "core/platform/Gb18030.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

namespace quellix::platform::gb18030 {
namespace {

struct Run {
  long linear;
  char32_t codePoint;
  long length;
};

struct Gb2312Difference {
  unsigned code;
  char32_t codePoint;
};

#include "core/platform/Gb18030Table.inc"

// Four-byte codes b1 b2 b3 b4 counted from 81 30 81 30.
constexpr long kPlanesStart = 189000;  // 90 30 81 30 is U+10000

std::string FourBytes(long linear) {
  const auto digit = [](long value) { return static_cast<char>(value); };
  return {digit(0x81 + linear / 12600), digit(0x30 + linear / 1260 % 10), digit(0x81 + linear / 10 % 126),
          digit(0x30 + linear % 10)};
}

// The code of every code point of the Basic Multilingual Plane (empty: none),
// and of the planes' code points that have a two-byte code.
struct EncodeTable {
  std::vector<std::string> bmp = std::vector<std::string>(0x10000);
  std::vector<std::pair<char32_t, std::string>> planes;
};

const EncodeTable& Table() {
  static const EncodeTable table = [] {
    EncodeTable t;
    for (const Run& run : kFourByteRuns) {
      for (long i = 0; i < run.length; ++i) t.bmp[run.codePoint + static_cast<char32_t>(i)] = FourBytes(run.linear + i);
    }
    for (int lead = 0; lead < 126; ++lead) {
      for (int trail = 0; trail < 191; ++trail) {
        const char32_t cp = kTwoByte[lead][trail];
        if (cp == 0) continue;
        std::string code{static_cast<char>(0x81 + lead), static_cast<char>(0x40 + trail)};
        if (cp > 0xFFFF) {
          t.planes.emplace_back(cp, std::move(code));
        } else {
          t.bmp[cp] = std::move(code);
        }
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

Decoded DecodeOne(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned b1 = at(0);
  if (b1 < 0x80) return {Step::Character, b1, 1};
  if (b1 == 0x80 || b1 == 0xFF) return {};
  if (bytes.size() < 2) return {Step::Incomplete, 0, 0};
  const unsigned b2 = at(1);
  if (b2 >= 0x30 && b2 <= 0x39) {
    if (bytes.size() < 4) return {Step::Incomplete, 0, 0};
    const unsigned b3 = at(2);
    const unsigned b4 = at(3);
    if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39) return {};
    const long linear = ((static_cast<long>(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
    if (linear >= kPlanesStart) {
      const long cp = 0x10000 + linear - kPlanesStart;
      if (cp > 0x10FFFF) return {};
      return {Step::Character, static_cast<char32_t>(cp), 4};
    }
    const auto* run = std::upper_bound(std::begin(kFourByteRuns), std::end(kFourByteRuns), linear,
                                       [](long value, const Run& r) { return value < r.linear; });
    if (run == std::begin(kFourByteRuns)) return {};
    --run;
    if (linear >= run->linear + run->length) return {};
    return {Step::Character, run->codePoint + static_cast<char32_t>(linear - run->linear), 4};
  }
  if (b2 < 0x40 || b2 == 0x7F || b2 == 0xFF) return {};
  const char32_t cp = kTwoByte[b1 - 0x81][b2 - 0x40];
  if (cp == 0) return {};
  return {Step::Character, cp, 2};
}

bool EncodeOne(char32_t codePoint, std::string* out) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
    return true;
  }
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
  const EncodeTable& table = Table();
  if (codePoint <= 0xFFFF) {
    const std::string& code = table.bmp[codePoint];
    if (code.empty()) return false;
    out->append(code);
    return true;
  }
  for (const auto& [cp, code] : table.planes) {
    if (cp == codePoint) {
      out->append(code);
      return true;
    }
  }
  out->append(FourBytes(kPlanesStart + static_cast<long>(codePoint - 0x10000)));
  return true;
}

Decoded DecodeGb2312(std::string_view bytes) {
  const unsigned lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Step::Character, lead, 1};
  if (lead < 0xA1 || lead > 0xFE) return {};
  if (bytes.size() < 2) return {Step::Incomplete, 0, 0};
  const unsigned trail = static_cast<unsigned char>(bytes[1]);
  if (trail < 0xA1 || trail > 0xFE) return {};
  const unsigned column = trail - 0xA1;
  if ((kGb2312Rows[lead - 0xA1][column / 64] & (1ULL << (column % 64))) == 0) return {};
  for (const Gb2312Difference& difference : kGb2312Differences) {
    if (difference.code == ((lead << 8) | trail)) return {Step::Character, difference.codePoint, 2};
  }
  return {Step::Character, kTwoByte[lead - 0x81][trail - 0x40], 2};
}

bool EncodeGb2312(char32_t codePoint, std::string* out) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
    return true;
  }
  // The tag characters are dropped, as iconv drops them for every code page.
  if (codePoint >= 0xE0000 && codePoint <= 0xE007F) return true;
  const auto append = [out](unsigned code) {
    out->push_back(static_cast<char>(code >> 8));
    out->push_back(static_cast<char>(code & 0xFF));
  };
  for (const Gb2312Difference& difference : kGb2312Differences) {
    if (difference.codePoint == codePoint) {
      append(difference.code);
      return true;
    }
  }
  std::string code;
  if (!EncodeOne(codePoint, &code) || code.size() != 2) return false;
  const unsigned lead = static_cast<unsigned char>(code[0]);
  const unsigned trail = static_cast<unsigned char>(code[1]);
  if (lead < 0xA1 || trail < 0xA1 || trail > 0xFE) return false;
  const unsigned column = trail - 0xA1;
  if ((kGb2312Rows[lead - 0xA1][column / 64] & (1ULL << (column % 64))) == 0) return false;
  for (const Gb2312Difference& difference : kGb2312Differences) {
    if (difference.code == ((lead << 8) | trail)) return false;
  }
  out->append(code);
  return true;
}

}  // namespace quellix::platform::gb18030
