#include "core/convert/ShareTemplates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/convert/MaterialFinder.h"
#include "core/platform/Utf8Path.h"

namespace quellix::convert {

namespace fs = std::filesystem;

std::string ShareTemplateFolder(const std::string& configFile) {
  return platform::Utf8Text(platform::Utf8Path(configFile).parent_path() / "share-templates");
}

std::vector<ShareTemplate> LoadShareTemplates(const std::string& folder, std::vector<std::string>* skipped) {
  std::vector<ShareTemplate> templates = DefaultShareTemplates();
  std::vector<fs::path> files;
  std::error_code error;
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
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      lines += text[i];
    }
    templates.push_back({name, std::move(lines)});
  }
  return templates;
}

}  // namespace quellix::convert
