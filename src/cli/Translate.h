// The command line's own messages in the user's language.
#pragma once

namespace quellix::cli {

// TEXT is a whole English sentence (UTF-8) as written in the source; the
// answer is the same sentence in the language of the user's locale, or TEXT
// itself where there is no translation.
const char* Tr(const char* text);

}  // namespace quellix::cli
