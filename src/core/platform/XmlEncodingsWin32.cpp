#include <libxml/encoding.h>

#include <string>

#include "core/platform/Gb18030.h"
#include "core/platform/XmlEncodings.h"

namespace quellix::platform {
namespace {

// The length of the UTF-8 sequence that starts with `lead`, 0 when none does.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// libxml2's output function: UTF-8 in, GB2312 out. Stops before a character
// GB2312 has no code for and returns -2, so that libxml2 writes a character
// reference for it; stops when the output is full.
int Utf8ToGb2312(unsigned char* out, int* outLength, const unsigned char* in, int* inLength) {
  if (out == nullptr || outLength == nullptr || inLength == nullptr) return -1;
  if (in == nullptr) {  // the end of the input: nothing is held back
    *outLength = 0;
    *inLength = 0;
    return 0;
  }
  int read = 0;
  int written = 0;
  std::string code;
  while (read < *inLength) {
    const int length = SequenceLength(in[read]);
    if (length == 0 || read + length > *inLength) break;
    char32_t codePoint = length == 1 ? in[read] : in[read] & (0x7F >> length);
    for (int i = 1; i < length; ++i) codePoint = (codePoint << 6) | (in[read + i] & 0x3F);
    code.clear();
    if (!gb18030::EncodeGb2312(codePoint, &code)) {
      *outLength = written;
      *inLength = read;
      return -2;
    }
    if (written + static_cast<int>(code.size()) > *outLength) break;
    for (const char byte : code) out[written++] = static_cast<unsigned char>(byte);
    read += length;
  }
  *outLength = written;
  *inLength = read;
  return written;
}

// libxml2's input function: GB2312 in, UTF-8 out. Returns -2 at a byte that
// starts no character; leaves a character cut short at the end for the next call.
int Gb2312ToUtf8(unsigned char* out, int* outLength, const unsigned char* in, int* inLength) {
  if (out == nullptr || outLength == nullptr || in == nullptr || inLength == nullptr) return -1;
  int read = 0;
  int written = 0;
  while (read < *inLength) {
    const gb18030::Decoded decoded = gb18030::DecodeGb2312(
        std::string_view(reinterpret_cast<const char*>(in) + read, static_cast<std::size_t>(*inLength - read)));
    if (decoded.step == gb18030::Step::Incomplete) break;
    if (decoded.step == gb18030::Step::Invalid) {
      *outLength = written;
      *inLength = read;
      return -2;
    }
    const char32_t cp = decoded.codePoint;
    unsigned char utf8[4];
    int size = 0;
    if (cp < 0x80) {
      utf8[size++] = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
      utf8[size++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      utf8[size++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
      utf8[size++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      utf8[size++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      utf8[size++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
    if (written + size > *outLength) break;
    for (int i = 0; i < size; ++i) out[written++] = utf8[i];
    read += static_cast<int>(decoded.length);
  }
  *outLength = written;
  *inLength = read;
  return written;
}

}  // namespace

void RegisterXmlEncodings() {
  // The handler lives as long as the process; libxml2 keeps it in its list.
  xmlCharEncodingHandler* handler = xmlNewCharEncodingHandler("GB2312", Gb2312ToUtf8, Utf8ToGb2312);
  if (handler != nullptr) xmlRegisterCharEncodingHandler(handler);
}

}  // namespace quellix::platform
