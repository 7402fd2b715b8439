#include "core/text/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace quellix {
namespace {

// Owns one iconv descriptor. iconv descriptors hold state, so each thread
// keeps its own (Utf8ToGb, GbToUtf8 and GbToUtf16Le hold one per thread).
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~IconvHandle() { iconv_close(cd_); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Converts the whole input. A byte sequence that cannot be converted is
// skipped one byte at a time and `replacement` is written for it; a truncated
// sequence at the end is replaced once. Returns false when anything was
// replaced.
bool Convert(const IconvHandle& handle, std::string_view in, std::string_view replacement, std::string& out) {
  iconv_t cd = handle.Get();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
  out.clear();
  out.reserve(in.size() + in.size() / 2 + 8);

  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  bool clean = true;
  char buffer[8192];

  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) {
      continue;
    }
    if (errno == E2BIG) {
      continue;  // buffer full; go on with the rest
    }
    clean = false;
    out.append(replacement);
    if (errno == EINVAL) {
      break;  // incomplete sequence at the end of the input
    }
    // EILSEQ (or anything else): step over one byte so the loop always moves on.
    ++inPtr;
    --inLeft;
  }

  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // flush
  out.append(buffer, static_cast<size_t>(outPtr - buffer));
  return clean;
}

const IconvHandle& Utf8ToGb() {
  thread_local IconvHandle handle("GB18030", "UTF-8");
  return handle;
}
const IconvHandle& GbToUtf8() {
  thread_local IconvHandle handle("UTF-8", "GB18030");
  return handle;
}
const IconvHandle& GbToUtf16Le() {
  thread_local IconvHandle handle("UTF-16LE", "GB18030");
  return handle;
}

}  // namespace

std::string GbkFromUtf8(std::string_view utf8) {
  std::string out;
  Convert(Utf8ToGb(), utf8, "?", out);
  return out;
}

std::string Utf8FromGbk(std::string_view gbk) {
  std::string out;
  Convert(GbToUtf8(), gbk, "\xEF\xBF\xBD", out);
  return out;
}

std::string Utf16LeFromGbk(std::string_view gbk) {
  std::string out;
  Convert(GbToUtf16Le(), gbk, std::string_view("\xFD\xFF", 2), out);
  return out;
}

bool IsValidGbk(std::string_view gbk) {
  std::string out;
  return Convert(GbToUtf8(), gbk, "", out);
}

}  // namespace quellix
