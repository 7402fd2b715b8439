#include "cli/Translate.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/platform/Messages.h"
#include "core/platform/Utf8Path.h"
#include "core/settings/AppPaths.h"

namespace quellix::cli {
namespace {

bool translated = false;

}  // namespace

bool MessagesTranslated() {
  return translated;
}

bool UseMessageCatalogue() {
  const std::string programDir = ExecutableDir();
  std::string folder = programDir + "locale";
  std::error_code ec;
  if (!std::filesystem::is_directory(platform::Utf8Path(folder), ec)) folder = programDir + "../share/locale";
  translated = platform::UseMessageCatalogue(folder);
  return translated;
}

const char* Tr(const char* text) {
  return platform::TranslatedMessage(text);
}

std::string Filled(const char* sentence, std::initializer_list<std::string> values) {
  std::string text = sentence;
  std::size_t number = 1;
  for (const std::string& value : values) {
    const std::string mark = "{" + std::to_string(number++) + "}";
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
  }
  return text;
}

}  // namespace quellix::cli
