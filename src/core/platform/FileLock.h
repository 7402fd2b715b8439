#pragma once

// An exclusive lock that one program holds on a file while it does
// something no other program may do at the same time. The system lets the
// lock go when the program ends, however it ends.

#include <filesystem>
#include <memory>

namespace quellix::platform {

class FileLock {
 public:
  // Creates the file when missing and takes the lock without waiting.
  // Nothing when another program (or another FileLock) holds it, then *busy
  // is set, or when the file cannot be opened; a link is never followed.
  static std::unique_ptr<FileLock> TryLock(const std::filesystem::path& path, bool* busy);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  struct Handle;
  explicit FileLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace quellix::platform
