/*
 * TryLock opens the file and takes a flock on it, and the FileLock it returns keeps the descriptor
 * open for as long as the lock is to last.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/platform/FileLock.h"

namespace quellix::platform {

struct FileLock::Handle {
  int fd = -1;
};

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

FileLock::~FileLock() {
  // Closing the descriptor lets the lock go.
  if (handle_ && handle_->fd >= 0) ::close(handle_->fd);
}

std::unique_ptr<FileLock> FileLock::TryLock(const std::filesystem::path& path, bool* busy) {
  *busy = false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return nullptr;
  // flock belongs to the open file, not to the process, so a second TryLock in the same program is
  // refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *busy = errno == EWOULDBLOCK;
    ::close(fd);
    return nullptr;
  }
  auto handle = std::make_unique<Handle>();
  handle->fd = fd;
  return std::unique_ptr<FileLock>(new FileLock(std::move(handle)));
}

}  // namespace quellix::platform
