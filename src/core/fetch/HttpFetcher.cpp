#include "core/fetch/HttpFetcher.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/fetch/GzipBody.h"

namespace quellix {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for socket activity may last before the abort flag and
// the read time-out are looked at again.
constexpr int kPollMilliseconds = 50;

constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
constexpr const char* kAcceptHeader = "Accept: text/html, */*";
constexpr const char* kAcceptEncodingHeader = "Accept-Encoding: gzip,deflate";
constexpr const char* kAllowedSchemes = "http,https";

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// A space cannot stand in an HTTP request line and curl refuses an address
// that holds one; it goes out as %20. Every other byte is sent as it is.
std::string RequestAddress(const std::string& url) {
  if (url.find(' ') == std::string::npos) return url;
  std::string out;
  out.reserve(url.size() + 8);
  for (char c : url) {
    if (c == ' ') {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

const char* FetchErrorText(FetchError error) {
  switch (error) {
    case FetchError::None:
      return "answered";
    case FetchError::Stopped:
      return "stopped before the request";
    case FetchError::Aborted:
      return "abandoned";
    case FetchError::BadAddress:
      return "bad address";
    case FetchError::UnsupportedScheme:
      return "not an http or https address";
    case FetchError::Connect:
      return "no connection";
    case FetchError::TimedOut:
      return "timed out";
    case FetchError::TooManyRedirects:
      return "too many redirects";
    case FetchError::TooLarge:
      return "body too large";
    case FetchError::Transfer:
      return "transfer failed";
    case FetchError::Damaged:
      return "damaged compressed body";
  }
  return "unknown";
}

namespace {

// The host of an address ("HOST[:PORT]" between "//" and the path), for the
// per-host limits; the whole address when it has no "//".
std::string HostOf(const std::string& url) {
  const std::size_t slashes = url.find("//");
  if (slashes == std::string::npos) return url;
  const std::size_t from = slashes + 2;
  const std::size_t to = url.find_first_of("/?#", from);
  return url.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The cookie store and the name cache, shared by every handle of a fetcher.
// Connections stay with each handle's own multi handle: curl cannot share a
// connection cache between threads safely.
class SharedState {
 public:
  SharedState() {
    share_ = curl_share_init();
    if (!share_) return;
    bool ok = curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedState::Lock) == CURLSHE_OK &&
              curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedState::Unlock) == CURLSHE_OK &&
              curl_share_setopt(share_, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
              curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK &&
              curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
              curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (!ok) {
      curl_share_cleanup(share_);
      share_ = nullptr;
    }
  }
  ~SharedState() {
    if (share_) curl_share_cleanup(share_);
  }
  SharedState(const SharedState&) = delete;
  SharedState& operator=(const SharedState&) = delete;

  CURLSH* Handle() const { return share_; }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<SharedState*>(self)->MutexFor(data).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<SharedState*>(self)->MutexFor(data).unlock();
  }
  std::mutex& MutexFor(curl_lock_data data) {
    const auto index = static_cast<std::size_t>(data);
    return mutexes_[index < mutexes_.size() ? index : 0];
  }

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> mutexes_;
};

// Requests to one host: at most `limit` at once, starts at least `interval`
// apart.
class HostGate {
 public:
  HostGate(int limit, std::chrono::milliseconds interval) : limit_(std::max(1, limit)), interval_(interval) {}

  // Whether a request to host may start now; false, with the time to ask
  // again in *retryAt, when it must wait.
  bool TryEnter(const std::string& host, Clock::time_point* retryAt) {
    std::lock_guard<std::mutex> lock(mutex_);
    Host& entry = hosts_[host];
    const Clock::time_point now = Clock::now();
    if (entry.active >= limit_) {
      *retryAt = now + std::chrono::milliseconds(kPollMilliseconds);
      return false;
    }
    if (entry.started && now < entry.lastStart + interval_) {
      *retryAt = entry.lastStart + interval_;
      return false;
    }
    ++entry.active;
    entry.lastStart = now;
    entry.started = true;
    return true;
  }

  void Leave(const std::string& host) {
    std::lock_guard<std::mutex> lock(mutex_);
    --hosts_[host].active;
  }

 private:
  struct Host {
    int active = 0;
    bool started = false;
    Clock::time_point lastStart;
  };

  const int limit_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;  // the fetcher's queues may be used by several threads
  std::map<std::string, Host> hosts_;
};

// A multi handle with the sockets and the timer curl asks to watch. Its owner
// waits on them and tells curl which socket is ready, which spares curl a
// readiness check of its own before every read. Used by one thread at a time.
class MultiDriver {
 public:
  MultiDriver() {
    multi_.reset(curl_multi_init());
    if (!multi_) return;
    ready_ = curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, &MultiDriver::OnSocket) == CURLM_OK &&
             curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETDATA, this) == CURLM_OK &&
             curl_multi_setopt(multi_.get(), CURLMOPT_TIMERFUNCTION, &MultiDriver::OnTimer) == CURLM_OK &&
             curl_multi_setopt(multi_.get(), CURLMOPT_TIMERDATA, this) == CURLM_OK;
  }

  bool Ready() const { return ready_; }
  CURLM* Get() const { return multi_.get(); }

  // Lets curl act on what is due now (a handle just added sets the timer to
  // now: this starts its transfer).
  bool ActOnTimer() {
    timerSet_ = false;
    int running = 0;
    return curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &running) == CURLM_OK;
  }

  // Waits up to `longest` for a watched socket or curl's timer and lets curl
  // act on what happened; false when curl or the wait failed.
  bool WaitAndAct(std::chrono::milliseconds longest);

 private:
  static int OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*);
  static int OnTimer(CURLM*, long milliseconds, void* self);
  // When curl's timer is due, its last setting counted from `now` if it
  // changed since the last look.
  Clock::time_point TimerDue(Clock::time_point now) {
    if (timerChanged_) timerDue_ = now + std::chrono::milliseconds(timerMilliseconds_);
    timerChanged_ = false;
    return timerDue_;
  }

  // The sockets curl asked to watch and for what (CURL_POLL_IN/OUT/INOUT),
  // and when its timer is due. Declared before multi_: curl reports the
  // sockets it closes while the multi handle is cleaned up.
  std::vector<std::pair<curl_socket_t, int>> watched_;
  std::vector<pollfd> pollSet_;  // reused by every wait
  bool timerSet_ = false;
  // The timer as curl last set it, in milliseconds from then; turned into a
  // time (timerDue_) at the next wait, which follows closely, rather than at
  // each of curl's many calls.
  long timerMilliseconds_ = 0;
  bool timerChanged_ = false;
  Clock::time_point timerDue_;
  MultiHandle multi_;  // holds the open connections between requests
  bool ready_ = false;
};

// One easy handle and the state of its transfer in progress. Used by one
// thread at a time.
class Transfer {
 public:
  Transfer(StopFlags& flags, const HttpFetcherOptions& options, CURLSH* share) : flags_(flags), options_(options) {
    easy_.reset(curl_easy_init());
    if (!easy_) return;
    HeaderList headers;
    curl_slist* list = curl_slist_append(nullptr, kAcceptHeader);
    if (list) headers.reset(list);
    if (headers && !curl_slist_append(headers.get(), kAcceptEncodingHeader)) headers.reset();
    if (!headers) return;
    headers_ = std::move(headers);
    ready_ = Configure(share);
  }

  bool Ready() const { return ready_; }
  CURL* Easy() const { return easy_.get(); }

  // Clears the state of the last transfer and sets the address.
  bool Begin(const std::string& url);
  // Whether the transfer in progress is to be given up, and why; `now` is
  // the time of asking.
  bool ShouldAbandon(Clock::time_point now);
  bool ShouldAbandon() { return ShouldAbandon(Clock::now()); }
  // The result of the transfer: finished with curl's code, or not finished
  // (given up, or the multi handle failed).
  FetchResult End(bool finished, CURLcode code, bool multiFailed);

 private:
  bool Configure(CURLSH* share);

  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);

  StopFlags& flags_;
  const HttpFetcherOptions& options_;
  HeaderList headers_;  // used by easy_; outlives it
  EasyHandle easy_;
  bool ready_ = false;

  // State of the transfer in progress.
  std::string buffer_;
  Clock::time_point started_;
  Clock::time_point lastActivity_;
  Clock::time_point windowStart_;
  std::size_t received_ = 0;        // bytes of heads and bodies so far
  std::size_t seenReceived_ = 0;    // received_ when lastActivity_ was set
  std::size_t windowReceived_ = 0;  // received_ when the rate window began
  bool tooLarge_ = false;
  FetchError abandonReason_ = FetchError::None;
  std::string abandonDetail_;
  char errorText_[CURL_ERROR_SIZE] = {};
};

// Requests in flight at once on one multi handle, driven by the thread that
// made them: at most options.connections transfers, the rest wait in order.
// The connections stay with the multi handle for the queue's life.
class HttpFetchQueue final : public FetchQueue {
 public:
  HttpFetchQueue(StopFlags& flags, const HttpFetcherOptions& options, CURLSH* share, HostGate& gate)
      : flags_(flags),
        options_(options),
        share_(share),
        gate_(gate),
        limit_(static_cast<std::size_t>(std::max(1, options.connections))) {}
  ~HttpFetchQueue() override {
    for (Active& active : active_) {
      curl_multi_remove_handle(multi_.Get(), active.transfer->Easy());
      gate_.Leave(active.host);
    }
  }
  HttpFetchQueue(const HttpFetchQueue&) = delete;
  HttpFetchQueue& operator=(const HttpFetchQueue&) = delete;

  void Start(std::string url, std::uint64_t tag) override { waiting_.push_back(Request{std::move(url), tag}); }
  void Wait(std::chrono::milliseconds longest, std::vector<Ended>& ended) override;
  std::size_t Unfinished() const override { return waiting_.size() + active_.size(); }

 private:
  struct Request {
    std::string url;
    std::uint64_t tag = 0;
  };
  struct Active {
    std::unique_ptr<Transfer> transfer;
    std::uint64_t tag = 0;
    std::string host;
  };

  // Starts waiting requests while there is room and their host lets them;
  // gives how long until a request held by its host may start.
  std::chrono::milliseconds StartWaiting(std::chrono::milliseconds longest, std::vector<Ended>& ended);
  void Finish(std::size_t index, bool finished, CURLcode code, bool multiFailed, std::vector<Ended>& ended);
  // A stop or an abort: every request ends now.
  void EndAll(std::vector<Ended>& ended);
  static Ended Failed(std::uint64_t tag, FetchError error, std::string detail = {}) {
    Ended done;
    done.tag = tag;
    done.result.error = error;
    done.result.detail = std::move(detail);
    return done;
  }

  StopFlags& flags_;
  const HttpFetcherOptions& options_;
  CURLSH* share_;
  HostGate& gate_;
  const std::size_t limit_;
  MultiDriver multi_;  // declared before the transfers: destroyed after them
  std::deque<Request> waiting_;
  std::vector<Active> active_;
  std::vector<std::unique_ptr<Transfer>> idle_;
};

std::chrono::milliseconds HttpFetchQueue::StartWaiting(std::chrono::milliseconds longest, std::vector<Ended>& ended) {
  std::chrono::milliseconds wait = longest;
  for (auto it = waiting_.begin(); it != waiting_.end() && active_.size() < limit_;) {
    std::string host = HostOf(it->url);
    Clock::time_point retryAt;
    if (!gate_.TryEnter(host, &retryAt)) {
      const auto untilRetry = std::chrono::ceil<std::chrono::milliseconds>(retryAt - Clock::now());
      wait = std::clamp(untilRetry, std::chrono::milliseconds(0), wait);
      ++it;
      continue;
    }
    std::unique_ptr<Transfer> transfer;
    if (!idle_.empty()) {
      transfer = std::move(idle_.back());
      idle_.pop_back();
    } else {
      transfer = std::make_unique<Transfer>(flags_, options_, share_);
    }
    if (!multi_.Ready() || !transfer->Ready()) {
      ended.push_back(Failed(it->tag, FetchError::Transfer, "the HTTP client could not be set up"));
    } else if (!transfer->Begin(it->url) || curl_multi_add_handle(multi_.Get(), transfer->Easy()) != CURLM_OK) {
      ended.push_back(Failed(it->tag, FetchError::Transfer));
    } else {
      active_.push_back(Active{std::move(transfer), it->tag, std::move(host)});
      it = waiting_.erase(it);
      continue;
    }
    gate_.Leave(host);
    idle_.push_back(std::move(transfer));
    it = waiting_.erase(it);
  }
  return wait;
}

void HttpFetchQueue::Finish(std::size_t index, bool finished, CURLcode code, bool multiFailed,
                            std::vector<Ended>& ended) {
  Active active = std::move(active_[index]);
  active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(index));
  // Removing a handle whose transfer did not finish closes its connection.
  curl_multi_remove_handle(multi_.Get(), active.transfer->Easy());
  gate_.Leave(active.host);
  Ended done;
  done.tag = active.tag;
  done.result = active.transfer->End(finished, code, multiFailed);
  ended.push_back(std::move(done));
  idle_.push_back(std::move(active.transfer));
}

void HttpFetchQueue::EndAll(std::vector<Ended>& ended) {
  const FetchError before = flags_.stopRequested.load() ? FetchError::Stopped : FetchError::Aborted;
  for (const Request& request : waiting_) ended.push_back(Failed(request.tag, before));
  waiting_.clear();
  while (!active_.empty()) {
    active_.back().transfer->ShouldAbandon();  // notes why: the stop
    Finish(active_.size() - 1, false, CURLE_OK, false, ended);
  }
}

void HttpFetchQueue::Wait(std::chrono::milliseconds longest, std::vector<Ended>& ended) {
  if (flags_.stopRequested.load() || flags_.abortRequested.load()) return EndAll(ended);
  const std::chrono::milliseconds wait = StartWaiting(longest, ended);
  if (active_.empty()) {
    // Nothing in flight: the waiting requests wait for their host's interval.
    if (!waiting_.empty() && ended.empty()) poll(nullptr, 0, static_cast<int>(wait.count()));
    return;
  }
  const Clock::time_point now = Clock::now();
  for (std::size_t i = active_.size(); i-- > 0;) {
    if (active_[i].transfer->ShouldAbandon(now)) Finish(i, false, CURLE_OK, false, ended);
  }
  const bool failed = !multi_.WaitAndAct(ended.empty() ? wait : std::chrono::milliseconds(0));
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.Get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    for (std::size_t i = 0; i < active_.size(); ++i) {
      if (active_[i].transfer->Easy() == message->easy_handle) {
        Finish(i, true, message->data.result, false, ended);
        break;
      }
    }
  }
  if (failed) {
    while (!active_.empty()) Finish(active_.size() - 1, false, CURLE_OK, true, ended);
  }
}

}  // namespace

class HttpFetcher::Impl {
 public:
  Impl(StopFlags& flags, HttpFetcherOptions options)
      : flags_(flags), options_(options), gate_(options.connectionsPerHost, options.minInterval) {}

  ~Impl() {
    // Every handle goes before the share it uses.
    idle_.clear();
  }

  FetchResult Fetch(const std::string& url);
  int Concurrency() const { return std::max(1, options_.connections); }
  std::unique_ptr<HttpFetchQueue> MakeQueue() {
    return std::make_unique<HttpFetchQueue>(flags_, options_, shared_.Handle(), gate_);
  }

 private:
  StopFlags& flags_;
  const HttpFetcherOptions options_;
  SharedState shared_;
  HostGate gate_;
  // Queues of the calls that wait for their answer, one per call at a time;
  // each keeps its connections for the next call. Declared after shared_
  // and gate_: destroyed first.
  std::mutex idleMutex_;
  std::vector<std::unique_ptr<HttpFetchQueue>> idle_;
};

FetchResult HttpFetcher::Impl::Fetch(const std::string& url) {
  std::unique_ptr<HttpFetchQueue> queue;
  {
    std::lock_guard<std::mutex> lock(idleMutex_);
    if (!idle_.empty()) {
      queue = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!queue) queue = MakeQueue();
  // One request on a queue of its own: Wait ends it (answered, failed,
  // timed out, or given up on a stop) sooner or later.
  queue->Start(url, 0);
  std::vector<FetchQueue::Ended> ended;
  while (ended.empty()) queue->Wait(std::chrono::milliseconds(kPollMilliseconds), ended);
  {
    std::lock_guard<std::mutex> lock(idleMutex_);
    idle_.push_back(std::move(queue));
  }
  return std::move(ended.front().result);
}

bool Transfer::Configure(CURLSH* share) {
  CURL* h = easy_.get();
  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  set(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent));
  set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_.get()));
  // The body comes as it was sent: no content decoding by curl.
  set(curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L));
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, options_.maxRedirects));
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kAllowedSchemes));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedSchemes));
  set(curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L));
  // The cookie store of the share handle, started empty in memory (an empty
  // file name starts the cookie engine without reading a file).
  if (share) set(curl_easy_setopt(h, CURLOPT_SHARE, share));
  set(curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""));
  set(curl_easy_setopt(h, CURLOPT_PROXY, ""));
  set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count())));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::OnBody));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, this));
  set(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader));
  set(curl_easy_setopt(h, CURLOPT_HEADERDATA, this));
  set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText_));
  return ok && share != nullptr;
}

bool Transfer::ShouldAbandon(Clock::time_point now) {
  if (flags_.abortRequested.load() || flags_.stopRequested.load()) {
    abandonReason_ = FetchError::Aborted;
    return true;
  }
  // Bytes that came since the last look count as activity now: the queue
  // looks at every transfer before each wait, so right after the reads of the
  // last one, and the callbacks that receive the bytes need not read the clock.
  if (received_ != seenReceived_) {
    seenReceived_ = received_;
    lastActivity_ = now;
  }
  if (now - lastActivity_ > options_.readTimeout) {
    abandonReason_ = FetchError::TimedOut;
    return true;
  }
  if (options_.pageTimeout.count() > 0 && now - started_ > options_.pageTimeout) {
    abandonReason_ = FetchError::TimedOut;
    abandonDetail_ = "the page took longer than " + std::to_string(options_.pageTimeout.count()) + " ms";
    return true;
  }
  if (options_.minBytesPerSecond > 0 && options_.rateWindow.count() > 0 && now - windowStart_ >= options_.rateWindow) {
    const auto windowMs = static_cast<std::size_t>(options_.rateWindow.count());
    if ((received_ - windowReceived_) * 1000 < options_.minBytesPerSecond * windowMs) {
      abandonReason_ = FetchError::TimedOut;
      abandonDetail_ = "fewer than " + std::to_string(options_.minBytesPerSecond) + " bytes a second";
      return true;
    }
    windowStart_ = now;
    windowReceived_ = received_;
  }
  return false;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* slot = static_cast<Transfer*>(self);
  const size_t n = size * count;
  slot->received_ += n;
  if (n > slot->options_.maxBodyBytes - std::min(slot->options_.maxBodyBytes, slot->buffer_.size())) {
    slot->tooLarge_ = true;
    return 0;  // curl ends the transfer with a write error
  }
  if (slot->buffer_.empty()) {
    // The first bytes of a body: room for all of it when its length is told
    // (and allowed), so that the body is not copied again as it grows.
    curl_off_t length = -1;
    if (curl_easy_getinfo(slot->easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        static_cast<std::size_t>(length) <= slot->options_.maxBodyBytes) {
      slot->buffer_.reserve(static_cast<std::size_t>(length));
    }
  }
  slot->buffer_.append(data, n);
  return n;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* slot = static_cast<Transfer*>(self);
  const size_t n = size * count;
  slot->received_ += n;
  // A status line starts the next answer of a redirect chain: only the body
  // of the final answer is kept.
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) slot->buffer_.clear();
  return n;
}

int MultiDriver::OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
  auto& watched = static_cast<MultiDriver*>(self)->watched_;
  const auto entry =
      std::find_if(watched.begin(), watched.end(), [socket](const auto& w) { return w.first == socket; });
  if (what == CURL_POLL_REMOVE) {
    if (entry != watched.end()) watched.erase(entry);
  } else if (entry != watched.end()) {
    entry->second = what;
  } else {
    try {
      watched.emplace_back(socket, what);
    } catch (...) {
      return -1;  // out of memory: curl fails the transfer
    }
  }
  return 0;
}

int MultiDriver::OnTimer(CURLM*, long milliseconds, void* self) {
  auto* slot = static_cast<MultiDriver*>(self);
  slot->timerSet_ = milliseconds >= 0;
  slot->timerMilliseconds_ = milliseconds;
  slot->timerChanged_ = true;
  return 0;
}

bool MultiDriver::WaitAndAct(std::chrono::milliseconds longest) {
  std::vector<pollfd>& fds = pollSet_;
  fds.clear();
  for (const auto& [socket, what] : watched_) {
    const auto in = static_cast<short>(what == CURL_POLL_IN || what == CURL_POLL_INOUT ? POLLIN : 0);
    const auto out = static_cast<short>(what == CURL_POLL_OUT || what == CURL_POLL_INOUT ? POLLOUT : 0);
    fds.push_back(pollfd{socket, static_cast<short>(in | out), 0});
  }
  const auto count = static_cast<nfds_t>(fds.size());
  auto wait = longest;
  if (timerSet_) {
    const Clock::time_point now = Clock::now();
    const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(TimerDue(now) - now);
    wait = std::clamp(untilDue, std::chrono::milliseconds(0), wait);
  }
  // Nothing to watch and nothing to wait for: curl's timer is due now.
  const int ready = count == 0 && wait.count() == 0 ? 0 : poll(fds.data(), count, static_cast<int>(wait.count()));
  if (ready < 0) return errno == EINTR;
  CURLM* multi = multi_.get();
  for (nfds_t i = 0; i < count && ready > 0; ++i) {
    if (fds[i].revents == 0) continue;
    int bits = 0;
    if ((fds[i].revents & (POLLIN | POLLHUP)) != 0) bits |= CURL_CSELECT_IN;
    if ((fds[i].revents & POLLOUT) != 0) bits |= CURL_CSELECT_OUT;
    if ((fds[i].revents & (POLLERR | POLLNVAL)) != 0) bits |= CURL_CSELECT_ERR;
    int running = 0;
    if (curl_multi_socket_action(multi, fds[i].fd, bits, &running) != CURLM_OK) return false;
  }
  if (timerSet_) {
    const Clock::time_point now = Clock::now();
    if (now >= TimerDue(now)) return ActOnTimer();
  }
  return true;
}

bool Transfer::Begin(const std::string& url) {
  buffer_.clear();
  tooLarge_ = false;
  abandonReason_ = FetchError::None;
  abandonDetail_.clear();
  errorText_[0] = '\0';
  started_ = Clock::now();
  lastActivity_ = started_;
  windowStart_ = started_;
  received_ = 0;
  seenReceived_ = 0;
  windowReceived_ = 0;
  return ready_ && curl_easy_setopt(easy_.get(), CURLOPT_URL, RequestAddress(url).c_str()) == CURLE_OK;
}

FetchResult Transfer::End(bool finished, CURLcode code, bool multiFailed) {
  FetchResult result;
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  result.status = status;
  result.detail = abandonDetail_.empty() ? std::string(errorText_) : abandonDetail_;

  if (multiFailed || (!finished && abandonReason_ == FetchError::None)) {
    result.error = FetchError::Transfer;
  } else if (!finished) {
    result.error = abandonReason_;
  } else {
    switch (code) {
      case CURLE_OK:
        result.error = FetchError::None;
        break;
      case CURLE_ABORTED_BY_CALLBACK:
        result.error = abandonReason_ == FetchError::None ? FetchError::Aborted : abandonReason_;
        break;
      case CURLE_WRITE_ERROR:
        result.error = tooLarge_ ? FetchError::TooLarge : FetchError::Transfer;
        break;
      case CURLE_URL_MALFORMAT:
        result.error = FetchError::BadAddress;
        break;
      case CURLE_UNSUPPORTED_PROTOCOL:
        result.error = FetchError::UnsupportedScheme;
        break;
      case CURLE_COULDNT_CONNECT:
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        result.error = FetchError::Connect;
        break;
      case CURLE_OPERATION_TIMEDOUT:
        result.error = FetchError::TimedOut;
        break;
      case CURLE_TOO_MANY_REDIRECTS:
        result.error = FetchError::TooManyRedirects;
        break;
      default:
        result.error = FetchError::Transfer;
        break;
    }
    if (result.detail.empty() && code != CURLE_OK) result.detail = curl_easy_strerror(code);
  }

  if (result.error == FetchError::None) {
    if (LooksGzipped(buffer_)) {
      std::string inflated;
      switch (InflateGzip(buffer_, options_.maxBodyBytes, &inflated)) {
        case InflateStatus::Ok:
          result.body = std::move(inflated);
          result.inflated = true;
          break;
        case InflateStatus::Damaged:
          result.error = FetchError::Damaged;
          break;
        case InflateStatus::TooLarge:
          result.error = FetchError::TooLarge;
          break;
      }
    } else {
      result.body = std::move(buffer_);
    }
  }
  // Neither buffer outlives the transfer.
  std::string().swap(buffer_);
  return result;
}

HttpFetcher::HttpFetcher(StopFlags& flags, HttpFetcherOptions options)
    : impl_(std::make_unique<Impl>(flags, options)) {}

HttpFetcher::~HttpFetcher() = default;

std::string HttpFetcher::FetchPage(const std::string& url) {
  try {
    FetchResult result = impl_->Fetch(url);
    if (!result.Ok()) return std::string();
    return std::move(result.body);
  } catch (...) {
    // Out of memory or the like: a failed fetch like any other.
    return std::string();
  }
}

FetchResult HttpFetcher::Fetch(const std::string& url) {
  return impl_->Fetch(url);
}

int HttpFetcher::Concurrency() const {
  return impl_->Concurrency();
}

std::unique_ptr<FetchQueue> HttpFetcher::MakeQueue() {
  return impl_->MakeQueue();
}

}  // namespace quellix
