#pragma once

// The encodings libxml2 writes with that it cannot find on its own: on POSIX
// its iconv has them all; the Windows build of libxml2 has no iconv, and gets
// GB2312 (the XML export's encoding) from the tables of Gb18030.h.

namespace quellix::platform {

// Makes the encodings known to libxml2; called once, after xmlInitParser.
void RegisterXmlEncodings();

}  // namespace quellix::platform
