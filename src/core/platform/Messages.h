#pragma once

// The message catalogue of the command line (GNU gettext, domain "quellix"):
// English sentences in the source, their translation for the language of the
// user's locale. On Windows the sentences stay as they are written.

#include <string>

namespace quellix::platform {

// The domain of the catalogue: FOLDER/LANG/LC_MESSAGES/quellix.mo.
inline constexpr const char* kMessageDomain = "quellix";

// Takes the language of messages from the user's locale (only the messages'
// part of it: numbers and character classes stay as the C library's
// defaults) and reads the catalogues from folder. Translations come as UTF-8
// whatever the locale's character set. Returns true when a catalogue for that
// language was found, that is, when messages are translated.
bool UseMessageCatalogue(const std::string& folder);

// The translation of an English sentence (UTF-8), or the sentence itself.
const char* TranslatedMessage(const char* english);

}  // namespace quellix::platform
