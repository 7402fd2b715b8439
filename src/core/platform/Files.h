#pragma once

// Files the way each system does them safely: replacing a whole file in one
// step, copying a folder without following links, and asking whether a
// folder can be written. File names are std::filesystem::path (build them
// from UTF-8 text with Utf8Path); failure texts are "file name: reason" with
// the system's reason, the name as the caller gave it.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace quellix::platform {

// Writes the content to the stream; false (with *reason set) when it fails
// for a reason of its own.
using WriteBody = std::function<bool(std::ostream& out, std::string* reason)>;

enum class NewFileAccess {
  // A new file gets the permissions of the process's file-creation mask; a
  // file that is replaced keeps its own.
  AsUsual,
  // Only the owner may read and write the file (secrets), from the first
  // byte on, whatever the file had before.
  OwnerOnly,
};

// Replaces the file `path` (named `shownName` in failure texts) with what
// `body` writes. The text goes to a temporary file of a unique name beside
// the target, created new (never an existing file, never through a link),
// flushed to disk and renamed over the target only when every byte is there;
// a failure leaves the old file as it was and no temporary file behind. A
// link at the target is replaced, never written through, unless it leads to
// something that is not a regular file: a device such as /dev/stdout or a
// pipe is written directly. Returns false with *error set on failure.
bool ReplaceFile(const std::filesystem::path& path, const std::string& shownName, const WriteBody& body,
                 NewFileAccess access, std::string* error);

// Removes the temporary files of the replacements in progress. Safe to call
// from a signal or console-control handler.
void RemovePendingTempFiles() noexcept;

// Copies the folder `source` as `name` into the folder `destinationParent`:
// the folder is created when missing, files of the same names are replaced,
// other files stay. A link (or Win32 reparse point) is never followed, at the
// destination or in the source: that entry is left out. Returns whether
// everything was copied.
bool CopyFolderWithoutLinks(const std::filesystem::path& source, const std::filesystem::path& destinationParent,
                            const std::filesystem::path& name);

// Whether the process may create files in the folder.
bool IsWritableFolder(const std::filesystem::path& folder);

}  // namespace quellix::platform
