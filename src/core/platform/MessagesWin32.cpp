#include "core/platform/Messages.h"

// No message catalogue on Windows yet: the sentences are shown as written.

namespace quellix::platform {

bool UseMessageCatalogue(const std::string&) {
  return false;
}

const char* TranslatedMessage(const char* english) {
  return english;
}

}  // namespace quellix::platform
