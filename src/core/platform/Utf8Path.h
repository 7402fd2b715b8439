#pragma once

// File names as UTF-8 text. A std::string file name in the program is UTF-8;
// std::filesystem::path built from a plain std::string would read it in the
// system's narrow code page on Windows, so names cross into paths here.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quellix::platform {

inline std::filesystem::path Utf8Path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Where the last part of a file name starts: after the last folder separator
// of the system ('/', on Windows also '\\'), 0 when there is none.
inline std::size_t FileNameStart(std::string_view utf8) {
  return utf8.size() - Utf8Text(Utf8Path(utf8).filename()).size();
}

}  // namespace quellix::platform
