/*
 * The open handle itself is the lock: TryLock opens the file with no sharing, and the destructor
 * lets it go by closing the handle.
 */
#include <windows.h>

#include "core/platform/FileLock.h"

namespace quellix::platform {

struct FileLock::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
};

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

FileLock::~FileLock() {
  if (handle_ && handle_->file != INVALID_HANDLE_VALUE) CloseHandle(handle_->file);
}

std::unique_ptr<FileLock> FileLock::TryLock(const std::filesystem::path& path, bool* busy) {
  *busy = false;
  // Opened without sharing: while it is open, nobody else can open it.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // A sharing violation means that someone has the file open, whether through a FileLock or not;
  // other failures leave *busy false.
  if (file == INVALID_HANDLE_VALUE) {
    *busy = GetLastError() == ERROR_SHARING_VIOLATION;
    return nullptr;
  }
  auto handle = std::make_unique<Handle>();
  handle->file = file;
  return std::unique_ptr<FileLock>(new FileLock(std::move(handle)));
}

}  // namespace quellix::platform
