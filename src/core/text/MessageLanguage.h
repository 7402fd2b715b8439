#pragma once

// The language of the texts the core composes for the user. They are
// Chinese: the desktop program never changes that, on every system and
// whatever the locale. quellix-cli, which speaks the language of the user's
// locale, asks for English once at its start when that language is not
// Chinese. Each such text stands in the source in both languages, side by
// side, so that the Chinese the desktop program shows needs no catalogue.

#include <string>
#include <string_view>

namespace quellix {

enum class MessageLanguage { Chinese, English };

// Called once at the start of a program, before any text is composed.
void SetMessageLanguage(MessageLanguage language);
MessageLanguage CurrentMessageLanguage();

// While it lives, the texts this thread composes are in `language`, whatever
// the program chose: for a text that is kept in Chinese and also told in the
// user's language.
class MessageLanguageScope {
 public:
  explicit MessageLanguageScope(MessageLanguage language);
  ~MessageLanguageScope();
  MessageLanguageScope(const MessageLanguageScope&) = delete;
  MessageLanguageScope& operator=(const MessageLanguageScope&) = delete;

 private:
  int previous_;
};

// The text in the current language, UTF-8: chinese or english as written.
std::string_view Wording(std::string_view chinese, std::string_view english);
// The same for two literals, as a C string.
const char* Wording(const char* chinese, const char* english);

// The same as GBK, as the core keeps its texts: a Chinese UTF-8 literal
// turned into GBK, or the English (ASCII, thus GBK too).
std::string Gbk(std::string_view chinese, std::string_view english);

}  // namespace quellix
