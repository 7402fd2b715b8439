/*
 * Passes whole-file writes and the removal of their temporary files to the platform layer; the
 * overload for a text in memory wraps it in a body and calls the streaming one.
 */
#include "core/text/SafeFile.h"

#include "core/platform/Files.h"
#include "core/platform/Utf8Path.h"

namespace quellix {

void RemovePendingTempFiles() noexcept {
  platform::RemovePendingTempFiles();
}

bool WriteFileSafely(const std::string& path, const FileBody& body, std::string* error) {
  return platform::ReplaceFile(platform::Utf8Path(path), path, body, platform::NewFileAccess::AsUsual, error);
}

bool WriteFileSafely(const std::string& path, const std::string& content, std::string* error) {
  return WriteFileSafely(
      path,
      [&content](std::ostream& out, std::string*) {
        // Written by length, so NUL bytes in the content are written too.
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return true;
      },
      error);
}

}  // namespace quellix
