// The table converter of the Windows build against the C library's iconv,
// which the Linux build converts with: every code and every code point.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>

#include "core/platform/Gb18030.h"

namespace quellix::platform::gb18030 {
namespace {

// Owns one conversion descriptor for a fixed pair of encodings. Copying is ruled out because two
// objects would then close the same descriptor.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // The converted bytes, or nullopt-like false when iconv refuses the whole input.
  bool Convert(std::string_view in, std::string* out) {
    // Null arguments put the descriptor back into its initial state, so an input refused before
    // has no effect on this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    // Meant for one character per call: UTF-32 and GB18030 both need at most four bytes for it.
    // Longer output would not fit and would make the call fail.
    char buffer[16];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // iconv moves the pointers and counts forward as it goes, so outPtr marks the end of what was
    // written, and inLeft must be 0 for the input to count as fully used.
    const bool ok = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    out->assign(buffer, static_cast<std::size_t>(outPtr - buffer));
    return ok;
  }

 private:
  iconv_t cd_;
};

std::string Utf32(char32_t cp) {
  // Lowest byte first, as "UTF-32LE" expects: U+4E2D becomes 2D 4E 00 00.
  return {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), static_cast<char>((cp >> 16) & 0xFF),
          static_cast<char>(cp >> 24)};
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char digits[4];
  for (const char byte : bytes) {
    // Without the cast a byte such as 0x81 would be negative where char is signed and print as
    // FFFFFF81, which does not fit into `digits`.
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
    out += digits;
  }
  return out;
}

// What iconv makes of one whole code: its code point, or 0 when it refuses it.
char32_t IconvDecode(Iconv& iconv, const std::string& code) {
  std::string out;
  // Four bytes are exactly one code point in UTF-32, so a code that turned into two would be
  // treated as refused.
  if (!iconv.Convert(code, &out) || out.size() != 4) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(out.data());
  return static_cast<char32_t>(u[0]) | (static_cast<char32_t>(u[1]) << 8) | (static_cast<char32_t>(u[2]) << 16) |
         (static_cast<char32_t>(u[3]) << 24);
}

char32_t TableDecode(const std::string& code) {
  const Decoded decoded = DecodeOne(code);
  // The length has to match as well, or a decoder that took only the first part of the code would
  // pass. Incomplete and invalid codes both become 0, as in IconvDecode.
  return decoded.step == Step::Character && decoded.length == code.size() ? decoded.codePoint : 0;
}

TEST(Gb18030Test, EveryCodeDecodesAsIconvDecodesIt) {
  Iconv iconv("UTF-32LE", "GB18030");
  int differences = 0;
  const auto check = [&](const std::string& code) {
    const char32_t expected = IconvDecode(iconv, code);
    // Each difference is counted, but only the first ten are printed, so a broken table does not
    // flood the output with its more than a million codes.
    if (TableDecode(code) != expected && ++differences <= 10)
      ADD_FAILURE() << Hex(code) << ": iconv " << static_cast<unsigned long>(expected);
  };
  for (int b1 = 0; b1 < 0x100; ++b1) check({static_cast<char>(b1)});
  // Each lead byte is tried with 191 second bytes for two-byte codes and 12600 endings for
  // four-byte ones, 126 × 10 × 126 × 10 = 1587600 of the latter in all. Unassigned codes are among
  // them, and both sides must refuse those alike.
  for (int b1 = 0x81; b1 <= 0xFE; ++b1) {
    for (int b2 = 0x40; b2 <= 0xFE; ++b2) check({static_cast<char>(b1), static_cast<char>(b2)});
    for (int b2 = 0x30; b2 <= 0x39; ++b2) {
      for (int b3 = 0x81; b3 <= 0xFE; ++b3) {
        for (int b4 = 0x30; b4 <= 0x39; ++b4)
          check({static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3), static_cast<char>(b4)});
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(Gb18030Test, EveryGb2312CodeDecodesAsIconvDecodesIt) {
  Iconv iconv("UTF-32LE", "GB2312");
  int differences = 0;
  // Below 0x80 the code is the first byte alone and b2 plays no part; from 0x80 on, each pair is
  // tried, valid or not.
  for (int b1 = 0; b1 < 0x100; ++b1) {
    for (int b2 = 0; b2 < 0x100; ++b2) {
      const std::string code =
          b1 < 0x80 ? std::string{static_cast<char>(b1)} : std::string{static_cast<char>(b1), static_cast<char>(b2)};
      const char32_t expected = IconvDecode(iconv, code);
      const Decoded decoded = DecodeGb2312(code);
      const char32_t got = decoded.step == Step::Character && decoded.length == code.size() ? decoded.codePoint : 0;
      if (got != expected && ++differences <= 10)
        ADD_FAILURE() << Hex(code) << ": iconv " << static_cast<unsigned long>(expected);
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(Gb18030Test, EveryCodePointEncodesAsIconvEncodesIt) {
  const struct {
    const char* encoding;
    bool (*encode)(char32_t, std::string*);
  } encoders[] = {{"GB18030", EncodeOne}, {"GB2312", EncodeGb2312}};
  for (const auto& encoder : encoders) {
    Iconv iconv(encoder.encoding, "UTF-32LE");
    int differences = 0;
    // The range includes the surrogates U+D800 to U+DFFF, which are not characters, so the two
    // sides must agree about them too.
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
      std::string expected;
      const bool known = iconv.Convert(Utf32(cp), &expected);
      std::string got;
      const bool encoded = encoder.encode(cp, &got);
      // The bytes are compared only where iconv knows the character; when both refuse it, whatever
      // is left in the strings does not matter.
      if ((known != encoded || (known && got != expected)) && ++differences <= 10)
        ADD_FAILURE() << encoder.encoding << " U+" << std::hex << static_cast<unsigned long>(cp) << ": iconv "
                      << Hex(expected) << ", table " << Hex(got);
    }
    EXPECT_EQ(differences, 0) << encoder.encoding;
  }
}

struct TruncatedCase {
  const char* name;
  std::string bytes;
  Step step;
};

// Incomplete means that further bytes could still finish the code, as after 81 30; Invalid means
// that none could. A caller that reads in pieces needs the difference to know whether to wait for
// more.
TEST(Gb18030Test, CodesCutShortOrBrokenAreToldApart) {
  const TruncatedCase cases[] = {
      {"lead byte alone", "\x81", Step::Incomplete},
      {"four-byte code cut after two", "\x81\x30", Step::Incomplete},
      {"four-byte code cut after three", "\x81\x30\x81", Step::Incomplete},
      {"lead byte before ASCII", "\x81\x20", Step::Invalid},
      {"0x80 alone", "\x80", Step::Invalid},
      {"0xFF alone", "\xFF", Step::Invalid},
      {"four-byte code with a bad third byte", "\x81\x30\x20\x30", Step::Invalid},
  };
  for (const TruncatedCase& c : cases) EXPECT_EQ(DecodeOne(c.bytes).step, c.step) << c.name;
}

}  // namespace
}  // namespace quellix::platform::gb18030
