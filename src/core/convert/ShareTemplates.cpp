/*
 * Keeps the user's share-text templates as .txt files in one folder and lists them after the
 * built-in ones. Loading gathers the files, sorts them and brings each text to UTF-8 with plain
 * newlines; saving and removing first put the name through BadName, so only an accepted name
 * becomes a path there. Nothing is cached: a list loaded earlier does not show a later save or
 * removal.
 */
#include "core/convert/ShareTemplates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/convert/MaterialFinder.h"
#include "core/export/DataExport.h"
#include "core/platform/Utf8Path.h"
#include "core/text/SafeFile.h"

namespace quellix::convert {

namespace fs = std::filesystem;

std::string ShareTemplateFolder(const std::string& configFile) {
  return platform::Utf8Text(platform::Utf8Path(configFile).parent_path() / "share-templates");
}

std::vector<ShareTemplate> LoadShareTemplates(const std::string& folder, std::vector<std::string>* skipped) {
  std::vector<ShareTemplate> templates = DefaultShareTemplates();
  std::vector<fs::path> files;
  std::error_code error;
  // The error_code forms do not throw on a file system error. An error midway ends the listing,
  // and the files found so far are still loaded.
  for (fs::directory_iterator it(platform::Utf8Path(folder), error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (it->path().extension() == ".txt" && it->is_regular_file(ignored)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string name = platform::Utf8Text(file.stem());
    std::error_code sizeError;
    const auto size = fs::file_size(file, sizeError);
    std::ifstream in(file, std::ios::binary);
    // The size is tested before the content is read; a file of exactly kLargestShareTemplate bytes
    // is still accepted.
    if (sizeError || size > kLargestShareTemplate || !in) {
      if (skipped) skipped->push_back(name);
      continue;
    }
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text = ConversionText(raw);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Only a CR directly before LF goes: "a\r\nb\rc" becomes "a\nb\rc".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      lines += text[i];
    }
    templates.push_back({name, std::move(lines)});
  }
  return templates;
}

std::size_t FindShareTemplate(const std::vector<ShareTemplate>& templates, std::string_view name) {
  for (std::size_t i = 0; i < templates.size(); ++i) {
    // The first match wins, so in a loaded list a built-in template comes before a user file of
    // the same name.
    if (templates[i].name == name) return i;
  }
  return templates.size();
}

namespace {

constexpr std::size_t kLongestTemplateName = 64;

// Returns true when the name is refused, and then writes *error without a test, so callers must
// pass a string.
bool BadName(std::string_view name, std::string* error) {
  if (IsShareTemplateName(name)) return false;
  *error = "\"" + std::string(name) + "\": 名称不能为空、不能与内置模板同名，也不能含有 / \\ : * ? \" < > | 等字符";
  return true;
}

// The name must have passed BadName: a '/' in it would lead out of the folder.
std::filesystem::path TemplateFile(const std::string& folder, std::string_view name) {
  return platform::Utf8Path(folder) / platform::Utf8Path(std::string(name) + ".txt");
}

}  // namespace

bool IsShareTemplateName(std::string_view name) {
  if (name.empty() || name.size() > kLongestTemplateName || quellix::ValidUtf8(name) != name) return false;
  if (name.front() == '.' || name.back() == '.' || name.back() == ' ') return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return FindShareTemplate(DefaultShareTemplates(), name) == DefaultShareTemplates().size();
}

bool SaveShareTemplate(const std::string& folder, const ShareTemplate& shareTemplate, std::string* error) {
  if (BadName(shareTemplate.name, error)) return false;
  std::error_code made;
  fs::create_directories(platform::Utf8Path(folder), made);
  // create_directories also returns false when the folder exists already, so the error code
  // decides, not the result.
  if (made) {
    *error = folder + ": " + made.message();
    return false;
  }
  return WriteFileSafely(platform::Utf8Text(TemplateFile(folder, shareTemplate.name)), shareTemplate.text, error);
}

bool RemoveShareTemplate(const std::string& folder, std::string_view name, std::string* error) {
  if (BadName(name, error)) return false;
  const fs::path file = TemplateFile(folder, name);
  std::error_code removed;
  // remove returns false without an error code when there is no such file; that case gets its own
  // message.
  if (!fs::remove(file, removed) || removed) {
    *error = platform::Utf8Text(file) + ": " + (removed ? removed.message() : std::string("文件不存在"));
    return false;
  }
  return true;
}

}  // namespace quellix::convert
