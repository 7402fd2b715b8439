#pragma once

// Ctrl+C (SIGINT) and SIGTERM during a run: the first asks the run to stop as
// the stop button does (the item in progress is finished, the rows so far are
// kept and exported, and the exit status is 130, so that a scheduler sees a
// partial run); the second also abandons the transfer in progress.

#include <memory>
#include <string>

#include "core/collect/RunLog.h"
#include "core/fetch/PageFetcher.h"
#include "core/platform/Process.h"

namespace quellix::cli {

class StopSignalScope {
 public:
  explicit StopSignalScope(StopFlags& flags);
  ~StopSignalScope();
  StopSignalScope(const StopSignalScope&) = delete;
  StopSignalScope& operator=(const StopSignalScope&) = delete;

 private:
  std::unique_ptr<platform::StopHandlerScope> handlers_;
};

// Outside a run, SIGINT and SIGTERM end the program at once: the temporary
// file of a write in progress is removed, a message goes to standard error
// and the exit status is 130. SIGXFSZ (a file-size limit) is
// ignored, so that the write fails as any other and is reported. Called once,
// at the start.
void InstallExitSignalHandlers();

// Writes the run log to logFile (when not empty) and prints its summary line
// on standard error. False when the log file could not be written (reported).
bool FinishRunLog(const RunLog& log, const std::string& logFile);

}  // namespace quellix::cli
