#include "core/fetch/HttpFetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <string_view>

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

// An easy handle added to the multi handle for one transfer.
class AttachedTransfer {
 public:
  AttachedTransfer(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {}
  ~AttachedTransfer() { Detach(); }
  AttachedTransfer(const AttachedTransfer&) = delete;
  AttachedTransfer& operator=(const AttachedTransfer&) = delete;

  void Detach() {
    if (multi_) curl_multi_remove_handle(multi_, easy_);
    multi_ = nullptr;
  }

 private:
  CURLM* multi_;
  CURL* easy_;
};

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

class HttpFetcher::Impl {
 public:
  Impl(StopFlags& flags, HttpFetcherOptions options) : flags_(flags), options_(options) {
    multi_.reset(curl_multi_init());
    easy_.reset(curl_easy_init());
    if (!multi_ || !easy_) return;
    HeaderList headers;
    curl_slist* list = curl_slist_append(nullptr, kAcceptHeader);
    if (list) headers.reset(list);
    if (headers && !curl_slist_append(headers.get(), kAcceptEncodingHeader)) headers.reset();
    if (!headers) return;
    headers_ = std::move(headers);
    ready_ = Configure();
  }

  ~Impl() = default;

  FetchResult Fetch(const std::string& url);

 private:
  bool Configure();
  // Whether the transfer in progress is to be given up, and why.
  bool ShouldAbandon();

  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  StopFlags& flags_;
  HttpFetcherOptions options_;
  HeaderList headers_;  // used by easy_; outlives it
  MultiHandle multi_;   // holds the open connections between requests
  EasyHandle easy_;     // holds the cookie store; destroyed before multi_
  bool ready_ = false;

  // State of the transfer in progress.
  std::string buffer_;
  Clock::time_point lastActivity_;
  bool tooLarge_ = false;
  FetchError abandonReason_ = FetchError::None;
  char errorText_[CURL_ERROR_SIZE] = {};
};

bool HttpFetcher::Impl::Configure() {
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
  // An empty file name starts the cookie engine with an empty store in memory.
  set(curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""));
  set(curl_easy_setopt(h, CURLOPT_PROXY, ""));
  set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count())));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::OnBody));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, this));
  set(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Impl::OnHeader));
  set(curl_easy_setopt(h, CURLOPT_HEADERDATA, this));
  set(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress));
  set(curl_easy_setopt(h, CURLOPT_XFERINFODATA, this));
  set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
  set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText_));
  return ok;
}

bool HttpFetcher::Impl::ShouldAbandon() {
  if (flags_.abortRequested.load()) {
    abandonReason_ = FetchError::Aborted;
    return true;
  }
  if (Clock::now() - lastActivity_ > options_.readTimeout) {
    abandonReason_ = FetchError::TimedOut;
    return true;
  }
  return false;
}

size_t HttpFetcher::Impl::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* impl = static_cast<Impl*>(self);
  const size_t n = size * count;
  impl->lastActivity_ = Clock::now();
  if (n > impl->options_.maxBodyBytes - std::min(impl->options_.maxBodyBytes, impl->buffer_.size())) {
    impl->tooLarge_ = true;
    return 0;  // curl ends the transfer with a write error
  }
  impl->buffer_.append(data, n);
  return n;
}

size_t HttpFetcher::Impl::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* impl = static_cast<Impl*>(self);
  const size_t n = size * count;
  impl->lastActivity_ = Clock::now();
  // A status line starts the next answer of a redirect chain: only the body
  // of the final answer is kept.
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) impl->buffer_.clear();
  return n;
}

int HttpFetcher::Impl::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Impl*>(self)->ShouldAbandon() ? 1 : 0;
}

FetchResult HttpFetcher::Impl::Fetch(const std::string& url) {
  FetchResult result;
  if (flags_.stopRequested.load()) {
    result.error = FetchError::Stopped;
    return result;
  }
  if (flags_.abortRequested.load()) {
    result.error = FetchError::Aborted;
    return result;
  }
  if (!ready_) {
    result.error = FetchError::Transfer;
    result.detail = "the HTTP client could not be set up";
    return result;
  }

  buffer_.clear();
  tooLarge_ = false;
  abandonReason_ = FetchError::None;
  errorText_[0] = '\0';
  lastActivity_ = Clock::now();

  CURL* easy = easy_.get();
  CURLM* multi = multi_.get();
  const std::string address = RequestAddress(url);
  if (curl_easy_setopt(easy, CURLOPT_URL, address.c_str()) != CURLE_OK ||
      curl_multi_add_handle(multi, easy) != CURLM_OK) {
    result.error = FetchError::Transfer;
    return result;
  }
  // Removing the handle ends a transfer still in progress and closes its
  // connection; a finished one leaves its connection open for the next.
  AttachedTransfer attached(multi, easy);

  CURLcode code = CURLE_OK;
  bool finished = false;
  bool multiFailed = false;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      multiFailed = true;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        code = message->data.result;
        finished = true;
      }
    }
    if (finished || running == 0) break;
    if (ShouldAbandon()) break;
    if (curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
      multiFailed = true;
      break;
    }
  }
  attached.Detach();

  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  result.status = status;
  result.detail = errorText_;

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
  // Neither buffer outlives the call.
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

}  // namespace quellix
