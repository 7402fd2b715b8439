/*
 * Reads a file into a string after checking that it is a regular file, owned by the effective
 * user, with no permission beyond the owner's read and write. The checks use the open descriptor
 * rather than the path, so the file that was checked is also the file that is read. The
 * descriptor's owner object closes it on every return.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/platform/PrivateFile.h"

namespace quellix::platform {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

PrivateFileProblem ReadPrivateFile(const std::filesystem::path& path, std::size_t maxBytes, std::string* content) {
  // No link is followed; a FIFO opens without waiting for a writer.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return errno == ELOOP ? PrivateFileProblem::Link : PrivateFileProblem::Unreadable;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return PrivateFileProblem::Unreadable;
  if (!S_ISREG(status.st_mode)) return PrivateFileProblem::NotRegular;
  if (status.st_uid != ::geteuid()) return PrivateFileProblem::OtherOwner;
  // 0600 and 0400 pass; 0640 leaves 0040 and is refused, as are 0700 and the set-id and sticky
  // bits.
  if ((status.st_mode & 07777 & ~static_cast<mode_t>(0600)) != 0) return PrivateFileProblem::OpenToOthers;
  content->clear();
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return PrivateFileProblem::Unreadable;
    }
    if (got == 0) break;
    content->append(buffer, static_cast<std::size_t>(got));
    // Tested after each append, so content outgrows maxBytes by one buffer at most; exactly
    // maxBytes passes.
    if (content->size() > maxBytes) return PrivateFileProblem::TooLarge;
  }
  return PrivateFileProblem::None;
}

}  // namespace quellix::platform
