#pragma once

// Fetching one page of search results for a run: a failure that may pass (a
// broken or refused connection, a time-out, a body cut short, the status 429
// or 5xx: IsTransient) is tried again, up to kResultPageTries tries in all,
// after growing pauses (PageFetcher::RetryPause, then twice that). Each of
// those failed tries is logged with its reason (the ones followed by another
// as RunFallback::TriedAgain). A page whose failure
// persists through every try is missing: the run ends incomplete, and a
// continued run fetches it again.

#include <string>

#include "core/collect/CollectionRun.h"
#include "core/fetch/PageFetcher.h"

namespace quellix {

class RunLog;

inline constexpr int kResultPageTries = 3;

struct ResultPageFetch {
  FetchResult result;    // of the last try
  bool missing = false;  // a failure that may pass failed every try (not after a stop)
};

// Fetches url; waits while the run is paused before each try again, and
// gives up at once on a stop (the page is then not missing). Never throws
// for a failed fetch.
ResultPageFetch FetchResultPage(PageFetcher& fetcher, const std::string& url, RunControl& control, RunLog* log);

}  // namespace quellix
