#include "samplesite/SampleText.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace quellix::samplesite {
namespace {

// Owns one iconv descriptor for one conversion.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (Valid()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // iconv_open's failure value is (iconv_t)-1.
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)

  std::string Convert(std::string_view in) {
    std::string out;
    if (!Valid()) return out;
    out.reserve(in.size() + in.size() / 2);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
      out += '?';
      if (errno == EINVAL) break;  // cut short at the end
      ++inPtr;
      --inLeft;
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string GbkFromUtf8(std::string_view utf8) {
  return Iconv("GB18030", "UTF-8").Convert(utf8);
}

std::string Utf8FromGbk(std::string_view gbk) {
  return Iconv("UTF-8", "GB18030").Convert(gbk);
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

std::string CentsText(long long cents) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld.%02lld", cents / 100, cents % 100);
  return buffer;
}

}  // namespace quellix::samplesite
