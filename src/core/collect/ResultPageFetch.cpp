/*
 * Repeats the fetch of one result page until a try gives a result that is good or not worth
 * repeating, a stop is asked for, or the tries run out. Only that last way out sets missing; in
 * each case the caller gets the result of the latest try.
 */
#include "core/collect/ResultPageFetch.h"

#include <chrono>
#include <utility>

#include "core/collect/RunLog.h"
#include "core/text/Gbk.h"

namespace quellix {

ResultPageFetch FetchResultPage(PageFetcher& fetcher, const std::string& url, RunControl& control, RunLog* log) {
  ResultPageFetch fetched;
  for (int attempt = 1;; ++attempt) {
    fetched.result = fetcher.Fetch(url);
    // The stop is looked at before anything is logged, so a fetch that fails once a stop is asked
    // for is neither logged nor counted as missing.
    if (fetched.result.Ok() || !IsTransient(fetched.result) || control.StopRequested()) return fetched;
    const bool last = attempt == kResultPageTries;
    if (log != nullptr) {
      const LoggedFetch failed = LoggedFrom(fetched.result);
      // The fetcher words its reasons in UTF-8; the log keeps GBK.
      std::string reason = GbkFromUtf8(FetchErrorText(fetched.result.error));
      // No fetch error on a failed result means that an answer came with a bad status, so the
      // number is the reason.
      if (fetched.result.error == FetchError::None) reason = "status " + std::to_string(fetched.result.status);
      if (!fetched.result.detail.empty()) reason += ": " + fetched.result.detail;
      log->Add(RunLogEntry{
          0, RunStep::ResultPage, url, failed.failure, failed.status,
          last ? RunFallback::None : RunFallback::TriedAgain,
          "try " + std::to_string(attempt) + " of " + std::to_string(kResultPageTries) + ", " + std::move(reason)});
    }
    if (last) {
      fetched.missing = true;
      return fetched;
    }
    // The pauses grow: once the fetcher's pause, then twice as long.
    control.PauseUnlessStopped(fetcher.RetryPause() * attempt);
    control.WaitWhilePaused();
    if (control.StopRequested()) return fetched;
  }
}

}  // namespace quellix
