#pragma once

// Writing one export file safely, and the outcome of an export.
//
// A file is written to a temporary file beside it and renamed into place only
// when every byte is on disk, so a failure never leaves a half-written file in
// place of a good one. A target that exists and is not a regular file (a
// device such as /dev/stdout, a pipe) is written directly.
//
// File names are taken and given back in the file system's encoding, as the
// caller passed them; failure texts are "file name: reason" with the
// system's reason.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quellix {

enum class ExportStatus {
  Done,             // every file written
  NothingToExport,  // no row given (the message says what to select)
  UnknownFormat,    // the format position is not in the list
  TemplateMissing,  // single page: the template file does not exist
  NoBlocks,         // single page: the template gave no line
  FileError,        // a file could not be written; fileError names it and says why
};

struct ExportOutcome {
  ExportStatus status = ExportStatus::Done;
  // GBK: the message to show for this outcome (the completion text, or the
  // failure text of the export); empty for FileError, whose text is fileError.
  std::string message;
  // "file name: reason" when status is FileError (file-system encoding).
  std::string fileError;
  // GBK: a message shown before the outcome, such as a row-limit message;
  // empty when there is none.
  std::string notice;
  // The files written, in order (those written before a failure stay).
  std::vector<std::string> files;

  bool Ok() const { return status == ExportStatus::Done; }
};

// Writes the file `path`: `body` writes the content to the stream; it returns
// false (with *reason set) when it fails for a reason of its own. Returns
// false with *error = "path: reason" when anything fails; the old file, if
// any, is then left as it was and no temporary file remains.
using FileBody = std::function<bool(std::ostream& out, std::string* reason)>;
bool WriteFileSafely(const std::string& path, const FileBody& body, std::string* error);

// The same for a text already in memory.
bool WriteFileSafely(const std::string& path, const std::string& content, std::string* error);

}  // namespace quellix
