#include "core/platform/XmlEncodings.h"

namespace quellix::platform {

// libxml2 converts through iconv, which has GB2312.
void RegisterXmlEncodings() {}

}  // namespace quellix::platform
