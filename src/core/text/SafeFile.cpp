#include "core/text/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// The temporary files being written, kept where a signal handler can reach
// them: fixed slots of fixed size, claimed and released with atomics.
constexpr std::size_t kPendingSlots = 8;
constexpr std::size_t kPendingPathSize = 4096;
struct PendingSlot {
  std::atomic<bool> claimed{false};
  std::atomic<bool> ready{false};
  char path[kPendingPathSize] = {};
};
PendingSlot gPending[kPendingSlots];

// Registers a temporary path; returns the slot or -1 when none is free (the
// write goes on, only the clean-up on a signal is lost).
int ClaimPendingSlot(const std::string& path) {
  if (path.size() >= kPendingPathSize) return -1;
  for (std::size_t i = 0; i < kPendingSlots; ++i) {
    bool expected = false;
    if (gPending[i].claimed.compare_exchange_strong(expected, true)) {
      path.copy(gPending[i].path, path.size());
      gPending[i].path[path.size()] = '\0';
      gPending[i].ready.store(true);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void ReleasePendingSlot(int slot) {
  if (slot < 0) return;
  PendingSlot& s = gPending[static_cast<std::size_t>(slot)];
  s.ready.store(false);
  s.claimed.store(false);
}

// The folder part of path ("." when it has none).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The permissions a new file gets under the process's file-creation mask.
mode_t NewFileMode() {
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// Closes the descriptor and removes the temporary file unless released.
class TempFileGuard {
 public:
  TempFileGuard(int fd, std::string temp) : fd_(fd), temp_(std::move(temp)) {
    if (!temp_.empty()) slot_ = ClaimPendingSlot(temp_);
  }
  ~TempFileGuard() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    ReleasePendingSlot(slot_);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  // Closes the descriptor; returns 0 or the errno of the failure.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }
  void KeepFile() {
    temp_.clear();
    ReleasePendingSlot(slot_);
    slot_ = -1;
  }

 private:
  int fd_;
  std::string temp_;
  int slot_ = -1;
};

// Flushes the folder's entries (the rename) to disk; a file system that
// cannot do that for folders is not an error.
int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int code = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) code = errno;
  ::close(fd);
  return code;
}

}  // namespace

void RemovePendingTempFiles() noexcept {
  for (PendingSlot& slot : gPending) {
    if (slot.ready.load()) ::unlink(slot.path);
  }
}

bool WriteFileSafely(const std::string& path, const FileBody& body, std::string* error) {
  // The target as it finally is (a link followed) decides between a direct
  // write (devices, pipes) and a replacement; the link itself is never
  // written through to a regular file.
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  const bool direct = exists && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
  struct stat entry {};
  const bool isLink = ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
  if (exists && S_ISDIR(target.st_mode)) {
    if (error) *error = SystemError(path, EISDIR);
    return false;
  }

  int fd = -1;
  std::string temp;
  if (direct) {
    fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } else {
    const std::string folder = FolderOf(path);
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    temp = (folder == "/" ? std::string() : folder) + "/." + name + ".XXXXXX";
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
  }
  if (fd < 0) {
    if (error) *error = SystemError(path, errno);
    return false;
  }
  TempFileGuard guard(fd, temp);
  if (!direct) ::fchmod(fd, exists && !isLink ? (target.st_mode & 07777) : NewFileMode());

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
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = SystemError(path, errno);
    return false;
  }
  guard.KeepFile();
  if (const int code = SyncFolder(FolderOf(path)); code != 0) {
    if (error) *error = SystemError(path, code);
    return false;
  }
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
