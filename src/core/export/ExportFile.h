#pragma once

// The outcome of an export. Export files are written with WriteFileSafely
// (core/text/SafeFile.h). File names are taken and given back in the file
// system's encoding, as the caller passed them.

#include <string>
#include <vector>

#include "core/text/SafeFile.h"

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

}  // namespace quellix
