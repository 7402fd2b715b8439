/*
 * Checks the kind of file by its path, then reads it in one call with a size cap.
 */
#include <fstream>
#include <system_error>

#include "core/platform/PrivateFile.h"

namespace quellix::platform {

PrivateFileProblem ReadPrivateFile(const std::filesystem::path& path, std::size_t maxBytes, std::string* content) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  if (ec || !std::filesystem::exists(status)) return PrivateFileProblem::Unreadable;
  // symlink_status looks at the link itself, not at its target, so this test can succeed.
  if (std::filesystem::is_symlink(status)) return PrivateFileProblem::Link;
  if (!std::filesystem::is_regular_file(status)) return PrivateFileProblem::NotRegular;
  std::ifstream in(path, std::ios::binary);
  if (!in) return PrivateFileProblem::Unreadable;
  // One byte beyond the limit is requested: with maxBytes 100, reading 101 bytes means TooLarge,
  // and 100 or fewer pass.
  content->assign(maxBytes + 1, '\0');
  in.read(content->data(), static_cast<std::streamsize>(content->size()));
  content->resize(static_cast<std::size_t>(in.gcount()));
  // A file shorter than the request sets eofbit and failbit, which is normal here; only badbit
  // means a failed read.
  if (in.bad()) return PrivateFileProblem::Unreadable;
  return content->size() > maxBytes ? PrivateFileProblem::TooLarge : PrivateFileProblem::None;
}

}  // namespace quellix::platform
