#include "core/text/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <streambuf>

namespace quellix {
namespace {

std::string SystemError(const std::string& path, int code) {
  return path + ": " + std::strerror(code);
}

// A buffered output stream buffer over a file descriptor that remembers the
// errno of the first failed write.
class FdStreamBuf : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  FdStreamBuf(const FdStreamBuf&) = delete;
  FdStreamBuf& operator=(const FdStreamBuf&) = delete;

  int ErrorCode() const { return errorCode_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n >= static_cast<std::streamsize>(sizeof buffer_)) {
      if (!Drain() || !WriteAll(s, static_cast<std::size_t>(n))) return 0;
      return n;
    }
    return std::streambuf::xsputn(s, n);
  }

  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    const bool ok = WriteAll(pbase(), n);
    setp(buffer_, buffer_ + sizeof buffer_);
    return ok;
  }

  bool WriteAll(const char* data, std::size_t size) {
    if (errorCode_ != 0) return false;
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        errorCode_ = errno;
        return false;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }

  int fd_;
  int errorCode_ = 0;
  char buffer_[64 * 1024];
};

// Closes the descriptor and removes the temporary file unless released.
class TempFileGuard {
 public:
  TempFileGuard(int fd, std::string temp) : fd_(fd), temp_(std::move(temp)) {}
  ~TempFileGuard() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  // Closes the descriptor; returns 0 or the errno of the failure.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }
  void KeepFile() { temp_.clear(); }

 private:
  int fd_;
  std::string temp_;
};

}  // namespace

bool WriteFileSafely(const std::string& path, const FileBody& body, std::string* error) {
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  const bool direct = exists && !S_ISREG(target.st_mode);

  const std::string writePath = direct ? path : path + ".tmp";
  const int flags = direct ? (O_WRONLY | O_TRUNC | O_CLOEXEC) : (O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  const int fd = ::open(writePath.c_str(), flags, 0666);
  if (fd < 0) {
    if (error) *error = SystemError(path, errno);
    return false;
  }
  TempFileGuard guard(fd, direct ? std::string() : writePath);
  if (exists && !direct) ::fchmod(fd, target.st_mode & 07777);

  FdStreamBuf buffer(fd);
  std::ostream out(&buffer);
  std::string reason;
  const bool bodyOk = body(out, &reason);
  out.flush();
  if (buffer.ErrorCode() != 0) {
    if (error) *error = SystemError(path, buffer.ErrorCode());
    return false;
  }
  if (!bodyOk || !out) {
    if (error) *error = path + ": " + (reason.empty() ? std::string("the file could not be written") : reason);
    return false;
  }
  if (!direct && ::fsync(fd) != 0) {
    if (error) *error = SystemError(path, errno);
    return false;
  }
  if (const int code = guard.Close(); code != 0) {
    if (error) *error = SystemError(path, code);
    return false;
  }
  if (direct) return true;
  if (std::rename(writePath.c_str(), path.c_str()) != 0) {
    if (error) *error = SystemError(path, errno);
    return false;
  }
  guard.KeepFile();
  return true;
}

bool WriteFileSafely(const std::string& path, const std::string& content, std::string* error) {
  return WriteFileSafely(
      path,
      [&content](std::ostream& out, std::string*) {
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return true;
      },
      error);
}

}  // namespace quellix
