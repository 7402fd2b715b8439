#pragma once

// Writing a whole file safely: the text goes to a temporary file beside the
// target, which is renamed into place only when every byte is on disk, so a
// failure never leaves a half-written file in place of a good one (and no
// temporary file stays behind). A target that exists and is not a regular
// file (a device such as /dev/stdout, a pipe) is written directly, since a
// rename would replace it.
//
// File names are in the file system's encoding; failure texts are
// "file name: reason" with the system's reason.

#include <functional>
#include <ostream>
#include <string>

namespace quellix {

// `body` writes the content to the stream; it returns false (with *reason
// set) when it fails for a reason of its own. Returns false with
// *error = "path: reason" when anything fails.
using FileBody = std::function<bool(std::ostream& out, std::string* reason)>;
bool WriteFileSafely(const std::string& path, const FileBody& body, std::string* error);

// The same for a text already in memory.
bool WriteFileSafely(const std::string& path, const std::string& content, std::string* error);

}  // namespace quellix
