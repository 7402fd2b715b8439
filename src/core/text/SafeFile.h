#pragma once

// Writing a whole file safely: the text goes to a temporary file of a unique
// name created beside the target (mkstemp: never an existing file, never
// through a symbolic link), which is flushed to disk with its folder and
// renamed into place only when every byte is there. A failure never leaves a
// half-written file in place of a good one, and no temporary file stays
// behind. A symbolic link at the target is replaced, never written through,
// unless the link leads to something that is not a regular file: a target
// that is a device such as /dev/stdout or a pipe is written directly, since a
// rename would replace it.
//
// File names are UTF-8; failure texts are "file name: reason" with the
// system's reason. The system's side is platform::ReplaceFile.

#include <ostream>
#include <string>

#include "core/platform/Files.h"

namespace quellix {

// `body` writes the content to the stream; it returns false (with *reason
// set) when it fails for a reason of its own. Returns false with
// *error = "path: reason" when anything fails.
using FileBody = platform::WriteBody;
bool WriteFileSafely(const std::string& path, const FileBody& body, std::string* error);

// The same for a text already in memory.
bool WriteFileSafely(const std::string& path, const std::string& content, std::string* error);

// Removes the temporary files of the writes in progress. Safe to call from a
// signal handler (it only calls unlink); a program that ends on a signal calls
// it so that no temporary file stays behind.
void RemovePendingTempFiles() noexcept;

}  // namespace quellix
