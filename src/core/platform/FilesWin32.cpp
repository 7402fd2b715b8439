#include <windows.h>

#include <sddl.h>
// windows.h names ReplaceFileW ReplaceFile; the program's own is meant here.
#undef ReplaceFile

#include <atomic>
#include <cwchar>
#include <fstream>
#include <sstream>

#include "core/platform/Files.h"
#include "core/platform/Utf8Path.h"
#include "core/platform/Win32Support.h"
#include "core/platform/WriteParts.h"

namespace quellix::platform {
namespace {

namespace fs = std::filesystem;

// ERROR_DIRECTORY_NOT_SUPPORTED, which older headers lack.
constexpr DWORD kIsAFolder = 336;

std::string SystemError(const std::string& name, DWORD code) {
  return name + ": " + win32::SystemMessage(code);
}

// Writes all of data to the handle; 0 or the GetLastError() of the failure.
DWORD WriteAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1U << 30) ? (1U << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) return GetLastError();
    data += written;
    size -= written;
  }
  return 0;
}

struct Win32File {
  using Handle = HANDLE;
  using Path = std::wstring;
  static inline const HANDLE kNone = INVALID_HANDLE_VALUE;
  static DWORD Close(HANDLE file) { return CloseHandle(file) ? 0 : GetLastError(); }
  static void Remove(const wchar_t* path) { DeleteFileW(path); }
};

detail::PendingFiles<wchar_t, 32768> gPending;
using TempFileGuard = detail::TempFileGuard<Win32File, decltype(gPending)>;

// A security descriptor that lets only the file's owner in.
class OwnerOnlyDescriptor {
 public:
  OwnerOnlyDescriptor() {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &descriptor_, nullptr);
  }
  ~OwnerOnlyDescriptor() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
  }
  OwnerOnlyDescriptor(const OwnerOnlyDescriptor&) = delete;
  OwnerOnlyDescriptor& operator=(const OwnerOnlyDescriptor&) = delete;
  PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// A new temporary file beside the target, of a name nobody has.
HANDLE CreateTempBeside(const fs::path& path, SECURITY_ATTRIBUTES* security, std::wstring* temp) {
  static std::atomic<unsigned> counter{0};
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = L".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[32];
    std::swprintf(suffix, 32, L".%08lx%04x", GetCurrentProcessId() ^ GetTickCount(), counter.fetch_add(1) & 0xFFFF);
    *temp = (folder / (L"." + path.filename().wstring() + suffix)).wstring();
    const HANDLE file =
        CreateFileW(temp->c_str(), GENERIC_WRITE, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Whether an existing target is something other than a file on a disk (NUL,
// CON, a pipe), which is written directly.
bool IsDevice(const fs::path& path) {
  const HANDLE probe = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  const bool device = GetFileType(probe) != FILE_TYPE_DISK;
  CloseHandle(probe);
  return device;
}

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool CopyFileInto(const fs::path& source, const fs::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (IsReparsePoint(attributes)) return false;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return false;
  const HANDLE out = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  const std::string bytes = content.str();
  const bool ok = WriteAll(out, bytes.data(), bytes.size()) == 0;
  return CloseHandle(out) && ok;
}

bool CopyFolderInto(const fs::path& source, const fs::path& target, int depth) {
  if (depth > 16) return false;
  if (!CreateDirectoryW(target.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || IsReparsePoint(attributes) ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  std::error_code ec;
  bool all = true;
  for (const fs::directory_entry& entry : fs::directory_iterator(source, ec)) {
    if (IsReparsePoint(GetFileAttributesW(entry.path().c_str()))) continue;
    const fs::file_status status = entry.symlink_status(ec);
    const fs::path into = target / entry.path().filename();
    if (fs::is_directory(status)) {
      all = CopyFolderInto(entry.path(), into, depth + 1) && all;
    } else if (fs::is_regular_file(status)) {
      all = CopyFileInto(entry.path(), into) && all;
    }
  }
  return all && !ec;
}

}  // namespace

void RemovePendingTempFiles() noexcept {
  gPending.RemoveAll(Win32File::Remove);
}

bool ReplaceFile(const fs::path& path, const std::string& shownName, const WriteBody& body, NewFileAccess access,
                 std::string* error) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsReparsePoint(attributes)) {
    if (error) *error = SystemError(shownName, kIsAFolder);
    return false;
  }
  const bool direct = IsDevice(path);

  // A new file takes the access its folder hands down, unless only the owner
  // may have it.
  OwnerOnlyDescriptor ownerOnly;
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), ownerOnly.Get(), FALSE};
  SECURITY_ATTRIBUTES* chosen = access == NewFileAccess::OwnerOnly ? &security : nullptr;
  if (chosen != nullptr && ownerOnly.Get() == nullptr) {
    if (error) *error = SystemError(shownName, GetLastError());
    return false;
  }

  std::wstring temp;
  const HANDLE file = direct ? CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                             : CreateTempBeside(path, chosen, &temp);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = SystemError(shownName, GetLastError());
    return false;
  }
  TempFileGuard guard(gPending, file, temp);

  const auto write = [file](const char* data, std::size_t size) { return WriteAll(file, data, size); };
  if (!detail::WriteThrough<DWORD>(write, body, shownName, win32::SystemMessage, error)) return false;
  if (!direct && !FlushFileBuffers(file)) {
    if (error) *error = SystemError(shownName, GetLastError());
    return false;
  }
  if (const DWORD code = guard.Close(); code != 0) {
    if (error) *error = SystemError(shownName, code);
    return false;
  }
  if (direct) return true;
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (error) *error = SystemError(shownName, GetLastError());
    return false;
  }
  guard.KeepFile();
  return true;
}

bool CopyFolderWithoutLinks(const fs::path& source, const fs::path& destinationParent, const fs::path& name) {
  return CopyFolderInto(source, destinationParent / name, 0);
}

bool IsWritableFolder(const fs::path& folder) {
  // The folder's access list decides: try to create a file in it.
  wchar_t name[64];
  std::swprintf(name, 64, L".quellix-write-test-%lu", GetCurrentProcessId());
  const HANDLE probe = CreateFileW((folder / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  CloseHandle(probe);
  return true;
}

}  // namespace quellix::platform
