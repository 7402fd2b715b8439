#include "cli/Translate.h"

namespace quellix::cli {

const char* Tr(const char* text) { return text; }

}  // namespace quellix::cli
