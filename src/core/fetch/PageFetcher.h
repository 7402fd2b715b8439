#pragma once

// The one operation through which the program reads the web: an address in,
// the body bytes out, empty on any failure. Collection engines take a
// PageFetcher so that tests can hand them canned pages; the real one is
// HttpFetcher (libcurl).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quellix {

// A wait that a stop or an abort should end at once (a fetch queue waiting
// for its transfers). Wake is called on the thread that asks for the stop,
// after the flag is set; it must be quick and must not throw.
class StopWaker {
 public:
  virtual void Wake() noexcept = 0;

 protected:
  ~StopWaker() = default;
};

// Flags shared between the window (or terminal) thread and a run.
struct StopFlags {
  // Set by "stop": every later fetch returns empty text at once, and a
  // transfer in progress is abandoned.
  std::atomic<bool> stopRequested{false};
  // Set when the program closes: the same, and the run drops what it holds.
  std::atomic<bool> abortRequested{false};

  // Set the flag (an abort sets both) and wake every registered wait. A flag
  // set directly (a signal handler may do nothing else) is seen when the
  // wait ends by itself, within a fraction of a second.
  void RequestStop();
  void RequestAbort();
  // The waits to wake, registered for as long as they may wait. Any thread.
  void AddWaker(StopWaker* waker);
  void RemoveWaker(StopWaker* waker);
  void WakeAll();

 private:
  std::mutex wakersMutex_;
  std::vector<StopWaker*> wakers_;
};

// Why a fetch gave no usable body. The server's own answer (any status) is
// FetchError::None; the status tells the rest.
enum class FetchError {
  None,
  Stopped,            // the stop flag was set: nothing was sent
  Aborted,            // the abort flag ended the transfer
  BadAddress,         // the address could not be parsed
  UnsupportedScheme,  // an address or redirect target other than http or https
  Connect,            // no connection: refused, unreachable, unknown host
  TimedOut,           // the read, connect or page time-out passed, or the rate fell below the floor
  TooManyRedirects,
  TooLarge,  // the body, as received or inflated, is over the limit
  Transfer,  // the connection broke or the answer was malformed
  Damaged,   // a gzip body that does not inflate
  NoReason,  // a fetcher that only knows success or failure gave empty text
};

const char* FetchErrorText(FetchError error);

struct FetchResult {
  FetchError error = FetchError::None;
  long status = 0;        // HTTP status of the final answer, 0 when none came
  std::string body;       // body of the final answer, inflated where it applies
  bool inflated = false;  // the body arrived compressed (gzip, or announced as deflate)
  std::string detail;     // curl's message on a transport failure
  // Where a redirect that was not followed points (HttpFetcherOptions with
  // maxRedirects 0), as an absolute address; empty otherwise.
  std::string redirect;

  // What FetchPage passes on: a complete answer with a status below 400.
  bool Ok() const { return error == FetchError::None && status < 400; }
};

// Whether a failed fetch may succeed when made again: no connection (refused,
// reset), a time-out, a transfer that broke off (a body cut short of its
// announced length included), or the status 429 or 5xx. An answer that came
// whole (any other status, an empty body), a stop and a body over the limit
// are not.
bool IsTransient(const FetchResult& result);

class PageFetcher;

// Requests in flight at once, all made and driven by one thread (a run's
// loop). Start never blocks; Wait gives back the requests that ended, each
// with the tag it was started with. A stop or an abort ends every request at
// once (Stopped for those not yet sent, Aborted for those in flight).
class FetchQueue {
 public:
  virtual ~FetchQueue() = default;
  struct Ended {
    std::uint64_t tag = 0;
    FetchResult result;
  };
  virtual void Start(std::string url, std::uint64_t tag) = 0;
  // Waits at most `longest` for requests to end; appends those that did.
  virtual void Wait(std::chrono::milliseconds longest, std::vector<Ended>& ended) = 0;
  // Requests started and not yet given back.
  virtual std::size_t Unfinished() const = 0;
};

class PageFetcher {
 public:
  virtual ~PageFetcher() = default;
  // Body of the answer at url (compressed bodies inflated), or empty text on any
  // failure and while the stop flag is set. Never throws.
  virtual std::string FetchPage(const std::string& url) = 0;
  // The same request with the reason of a failure kept, for the run log.
  // Fetchers that only know success or failure report NoReason for an empty
  // body; a fetcher that wraps another passes the inner one's reason on.
  virtual FetchResult Fetch(const std::string& url) {
    FetchResult result;
    result.body = FetchPage(url);
    if (result.body.empty()) result.error = FetchError::NoReason;
    return result;
  }
  // The pause before the second try of a page whose failure may pass
  // (IsTransient); the third waits twice as long. None unless the fetcher
  // says otherwise: a fetcher that answers from memory has nothing to wait for.
  virtual std::chrono::milliseconds RetryPause() const { return std::chrono::milliseconds(0); }
  // How many threads may call FetchPage at once; a run keeps at most this
  // many requests in flight. 1 unless the fetcher says otherwise.
  virtual int Concurrency() const { return 1; }
  // A queue for requests in flight at once. This one makes each request
  // through Fetch when it is started: right for fetchers that answer from
  // memory; a fetcher that keeps several transfers open gives its own.
  virtual std::unique_ptr<FetchQueue> MakeQueue();
};

// The queue of a fetcher without transfers of its own (see MakeQueue).
class InlineFetchQueue final : public FetchQueue {
 public:
  explicit InlineFetchQueue(PageFetcher& fetcher) : fetcher_(fetcher) {}
  void Start(std::string url, std::uint64_t tag) override {
    // An exception (a programming error: Fetch never throws) reaches the run.
    Ended done;
    done.tag = tag;
    done.result = fetcher_.Fetch(url);
    ended_.push_back(std::move(done));
  }
  void Wait(std::chrono::milliseconds, std::vector<Ended>& ended) override {
    for (Ended& done : ended_) ended.push_back(std::move(done));
    ended_.clear();
  }
  std::size_t Unfinished() const override { return ended_.size(); }

 private:
  PageFetcher& fetcher_;
  std::vector<Ended> ended_;
};

inline std::unique_ptr<FetchQueue> PageFetcher::MakeQueue() {
  return std::make_unique<InlineFetchQueue>(*this);
}

}  // namespace quellix
