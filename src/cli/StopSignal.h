#pragma once

// Ctrl+C (SIGINT) and SIGTERM during a run: the first asks the run to stop as
// the stop button does (the item in progress is finished, the rows so far are
// kept and exported); the second also abandons the transfer in progress.

#include "core/fetch/PageFetcher.h"

namespace quellix::cli {

class StopSignalScope {
 public:
  explicit StopSignalScope(StopFlags& flags);
  ~StopSignalScope();
  StopSignalScope(const StopSignalScope&) = delete;
  StopSignalScope& operator=(const StopSignalScope&) = delete;
};

}  // namespace quellix::cli
