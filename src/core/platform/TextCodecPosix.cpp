#include <iconv.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

#include "core/platform/TextCodec.h"

namespace quellix::platform {
namespace {

// Owns one iconv descriptor. iconv descriptors hold state, so each thread
// keeps its own (see Handle()).
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // iconv_open's failure value is (iconv_t)-1.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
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

const char* IconvName(Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return "UTF-8";
    case Encoding::Gb18030:
      return "GB18030";
    case Encoding::Utf16Le:
      return "UTF-16LE";
  }
  return "UTF-8";
}

// One descriptor per thread and direction.
const IconvHandle& Handle(Encoding from, Encoding to) {
  constexpr int kEncodings = 3;
  thread_local std::unique_ptr<IconvHandle> handles[kEncodings][kEncodings];
  std::unique_ptr<IconvHandle>& handle = handles[static_cast<int>(from)][static_cast<int>(to)];
  if (!handle) handle = std::make_unique<IconvHandle>(IconvName(to), IconvName(from));
  return *handle;
}

}  // namespace

bool ConvertText(Encoding from, Encoding to, std::string_view in, std::string_view replacement, std::string* out) {
  return Convert(Handle(from, to), in, replacement, *out);
}

}  // namespace quellix::platform
