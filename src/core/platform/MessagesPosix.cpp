#include <libintl.h>

#include <clocale>

#include "core/platform/Messages.h"

namespace quellix::platform {

bool UseMessageCatalogue(const std::string& folder) {
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(kMessageDomain, folder.c_str());
  bind_textdomain_codeset(kMessageDomain, "UTF-8");
  // The C library's own messages (strerror) come translated too, and would
  // turn into question marks in the character set of the "C" locale.
  bind_textdomain_codeset("libc", "UTF-8");
  // The empty msgid gives the catalogue's header once a catalogue is in use.
  const char* header = dgettext(kMessageDomain, "");
  return header != nullptr && *header != '\0';
}

const char* TranslatedMessage(const char* english) {
  return dgettext(kMessageDomain, english);
}

}  // namespace quellix::platform
