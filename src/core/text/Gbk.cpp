#include "core/text/Gbk.h"

#include "core/platform/TextCodec.h"

namespace quellix {
namespace {

using platform::ConvertText;
using platform::Encoding;

}  // namespace

std::string GbkFromUtf8(std::string_view utf8) {
  std::string out;
  ConvertText(Encoding::Utf8, Encoding::Gb18030, utf8, "?", &out);
  return out;
}

std::string Utf8FromGbk(std::string_view gbk) {
  std::string out;
  ConvertText(Encoding::Gb18030, Encoding::Utf8, gbk, "\xEF\xBF\xBD", &out);
  return out;
}

std::string Utf16LeFromGbk(std::string_view gbk) {
  std::string out;
  ConvertText(Encoding::Gb18030, Encoding::Utf16Le, gbk, std::string_view("\xFD\xFF", 2), &out);
  return out;
}

bool IsValidGbk(std::string_view gbk) {
  std::string out;
  return ConvertText(Encoding::Gb18030, Encoding::Utf8, gbk, "", &out);
}

}  // namespace quellix
