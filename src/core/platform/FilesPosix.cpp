#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform/Files.h"
#include "core/platform/WriteParts.h"

namespace quellix::platform {
namespace {

namespace fs = std::filesystem;

std::string SystemError(const std::string& name, int code) {
  return name + ": " + std::strerror(code);
}

// Writes all of data to the descriptor; 0 or the errno of the failure.
int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

struct PosixFile {
  using Handle = int;
  using Path = std::string;
  static constexpr int kNone = -1;
  static int Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }
  static void Remove(const char* path) { ::unlink(path); }
};

detail::PendingFiles<char, 4096> gPending;
using TempFileGuard = detail::TempFileGuard<PosixFile, decltype(gPending)>;

// The folder part of path ("." when it has none).
fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  return folder;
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

// Flushes the folder's entries (the rename) to disk; a file system that
// cannot do that for folders is not an error.
int SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int code = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) code = errno;
  ::close(fd);
  return code;
}

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  bool Ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool ReadWholeFile(const fs::path& path, std::string* content) {
  const Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.Ok()) return false;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    content->append(buffer, static_cast<std::size_t>(n));
  }
}

// Copies the file source to name in the folder destFolder, replacing a
// regular file of that name. Never follows a symbolic link at the
// destination and never writes into anything but a regular file.
bool CopyFileInto(const fs::path& source, int destFolder, const std::string& name) {
  std::string content;
  if (!ReadWholeFile(source, &content)) return false;
  const Fd out(::openat(destFolder, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!out.Ok()) return false;
  struct stat info {};
  if (::fstat(out.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (::ftruncate(out.Get(), 0) != 0) return false;
  return WriteAll(out.Get(), content.data(), content.size()) == 0;
}

bool CopyFolderInto(const fs::path& source, int destFolder, const std::string& name, int depth) {
  if (depth > 16) return false;
  if (::mkdirat(destFolder, name.c_str(), 0777) != 0 && errno != EEXIST) return false;
  const Fd folder(::openat(destFolder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.Ok()) return false;
  std::error_code ec;
  bool all = true;
  for (const fs::directory_entry& entry : fs::directory_iterator(source, ec)) {
    const std::string entryName = entry.path().filename().string();
    // The entry itself, a link not followed: a link in the source is left out.
    const fs::file_status status = entry.symlink_status(ec);
    if (fs::is_directory(status)) {
      all = CopyFolderInto(entry.path(), folder.Get(), entryName, depth + 1) && all;
    } else if (fs::is_regular_file(status)) {
      all = CopyFileInto(entry.path(), folder.Get(), entryName) && all;
    }
  }
  return all && !ec;
}

}  // namespace

void RemovePendingTempFiles() noexcept {
  gPending.RemoveAll(PosixFile::Remove);
}

bool ReplaceFile(const fs::path& path, const std::string& shownName, const WriteBody& body, NewFileAccess access,
                 std::string* error) {
  // The target as it finally is (a link followed) decides between a direct
  // write (devices, pipes) and a replacement; the link itself is never
  // written through to a regular file.
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  const bool direct = exists && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
  struct stat entry {};
  const bool isLink = ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
  if (exists && S_ISDIR(target.st_mode)) {
    if (error) *error = SystemError(shownName, EISDIR);
    return false;
  }

  int fd = -1;
  std::string temp;
  if (direct) {
    fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } else {
    temp = (FolderOf(path) / ("." + path.filename().string() + ".XXXXXX")).string();
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
  }
  if (fd < 0) {
    if (error) *error = SystemError(shownName, errno);
    return false;
  }
  TempFileGuard guard(gPending, fd, temp);
  if (!direct) {
    mode_t mode = exists && !isLink ? (target.st_mode & 07777) : NewFileMode();
    if (access == NewFileAccess::OwnerOnly) mode = S_IRUSR | S_IWUSR;
    if (::fchmod(fd, mode) != 0 && access == NewFileAccess::OwnerOnly) {
      if (error) *error = SystemError(shownName, errno);
      return false;
    }
  }

  const auto write = [fd](const char* data, std::size_t size) { return WriteAll(fd, data, size); };
  if (!detail::WriteThrough<int>(write, body, shownName, std::strerror, error)) return false;
  if (!direct && ::fsync(fd) != 0) {
    if (error) *error = SystemError(shownName, errno);
    return false;
  }
  if (const int code = guard.Close(); code != 0) {
    if (error) *error = SystemError(shownName, code);
    return false;
  }
  if (direct) return true;
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = SystemError(shownName, errno);
    return false;
  }
  guard.KeepFile();
  if (const int code = SyncFolder(FolderOf(path)); code != 0) {
    if (error) *error = SystemError(shownName, code);
    return false;
  }
  return true;
}

bool CopyFolderWithoutLinks(const fs::path& source, const fs::path& destinationParent, const fs::path& name) {
  const Fd destination(::open(destinationParent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!destination.Ok()) return false;
  return CopyFolderInto(source, destination.Get(), name.string(), 0);
}

bool IsWritableFolder(const fs::path& folder) {
  return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace quellix::platform
