// The command line's own messages in the user's language.
#pragma once

#include <initializer_list>
#include <string>

namespace quellix::cli {

// Reads the message catalogue for the language of the user's locale: from
// "locale/" beside the program (the build folder, an unpacked archive), else
// from "../share/locale/" (installed). Returns true when messages are
// translated. Call once, before the first Tr().
bool UseMessageCatalogue();

// TEXT is a whole English sentence (UTF-8) as written in the source; the
// answer is the same sentence in the language of the user's locale, or TEXT
// itself where there is no translation.
const char* Tr(const char* text);

// True when UseMessageCatalogue found a catalogue: the messages are not
// English. The core's texts that come in two languages follow it.
bool MessagesTranslated();

// The translated sentence with "{1}", "{2}", ... replaced by the values in
// order, for a sentence with more than one value or one in its middle:
// Filled(Tr("Forgot {1} observations before {2}"), {count, day}).
std::string Filled(const char* sentence, std::initializer_list<std::string> values);

}  // namespace quellix::cli
