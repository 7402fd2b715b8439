#include "core/fetch/HttpTransfer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/fetch/GzipBody.h"

namespace quellix {
namespace {

constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
constexpr const char* kAcceptHeader = "Accept: text/html, */*";
constexpr const char* kAcceptEncodingHeader = "Accept-Encoding: gzip,deflate";
constexpr const char* kAllowedSchemes = "http,https";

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

HttpTransfer::HttpTransfer(StopFlags& flags, const HttpFetcherOptions& options, CURLSH* share, BodyBudget& budget)
    : flags_(flags), options_(options), budget_(budget) {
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

HttpTransfer::~HttpTransfer() {
  ReleaseBuffer();
}

bool HttpTransfer::Charge(std::size_t bytes) {
  if (bytes <= charged_) return true;
  if (!budget_.Take(bytes - charged_)) return false;
  charged_ = bytes;
  return true;
}

std::size_t HttpTransfer::DropOverBudget() {
  (budget_.Held() > charged_ ? crowdedOut_ : tooLarge_) = true;
  ReleaseBuffer();
  return 0;  // curl ends the transfer with a write error
}

void HttpTransfer::ReleaseBuffer() {
  std::string().swap(buffer_);
  budget_.Give(charged_);
  charged_ = 0;
}

bool HttpTransfer::Configure(CURLSH* share) {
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
  // maxRedirects 0: a redirect is not followed; its target is handed back.
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options_.maxRedirects > 0 ? 1L : 0L));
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
  // The page limit, redirects included (0: none), and the rate floor: fewer
  // than minBytesPerSecond a second for the window (in whole seconds, at
  // least one) ends the transfer as timed out.
  set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(0, options_.pageTimeout.count()))));
  if (options_.minBytesPerSecond > 0 && options_.rateWindow.count() > 0) {
    const auto seconds = std::max<long long>(1, (options_.rateWindow.count() + 999) / 1000);
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options_.minBytesPerSecond)));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(seconds)));
  }
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, this));
  set(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader));
  set(curl_easy_setopt(h, CURLOPT_HEADERDATA, this));
  set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText_));
  return ok && share != nullptr;
}

bool HttpTransfer::ShouldAbandon(Clock::time_point now) {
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
  return false;
}

size_t HttpTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* slot = static_cast<HttpTransfer*>(self);
  const size_t n = size * count;
  slot->received_ += n;
  if (n > slot->options_.maxBodyBytes - std::min(slot->options_.maxBodyBytes, slot->buffer_.size())) {
    slot->tooLarge_ = true;
    return 0;  // curl ends the transfer with a write error
  }
  // The buffer's growth is taken from the budget before it is made: the
  // room for the whole body when its length is told (and allowed), else
  // twice the room it has, as the string grows. Over the budget, the body
  // is dropped: because of the other pages in flight, or alone, when its
  // buffer would pass the limit before its text does.
  std::size_t room = 0;
  if (slot->buffer_.empty()) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(slot->easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        static_cast<std::size_t>(length) <= slot->options_.maxBodyBytes) {
      room = static_cast<std::size_t>(length);
    }
  }
  const std::size_t needed = slot->buffer_.size() + n;
  if (needed > slot->buffer_.capacity()) room = std::max({room, needed, 2 * slot->buffer_.capacity()});
  if (!slot->Charge(room)) return slot->DropOverBudget();
  // So that the body is not copied again as it grows.
  if (room > slot->buffer_.capacity()) slot->buffer_.reserve(room);
  slot->buffer_.append(data, n);
  // A string that took more room than asked for.
  if (!slot->Charge(slot->buffer_.capacity())) return slot->DropOverBudget();
  return n;
}

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* slot = static_cast<HttpTransfer*>(self);
  const size_t n = size * count;
  slot->received_ += n;
  // A status line starts the next answer of a redirect chain: only the body
  // (and the content coding) of the final answer is kept.
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
    slot->buffer_.clear();
    slot->contentEncoding_.clear();
    return n;
  }
  constexpr std::string_view kName = "content-encoding:";
  if (n > kName.size()) {
    bool same = true;
    for (std::size_t i = 0; i < kName.size() && same; ++i) {
      const char c = data[i] >= 'A' && data[i] <= 'Z' ? static_cast<char>(data[i] - 'A' + 'a') : data[i];
      same = c == kName[i];
    }
    if (same) slot->contentEncoding_.assign(data + kName.size(), n - kName.size());
  }
  return n;
}

bool HttpTransfer::Begin(const std::string& url) {
  ReleaseBuffer();
  contentEncoding_.clear();
  tooLarge_ = false;
  crowdedOut_ = false;
  abandonReason_ = FetchError::None;
  errorText_[0] = '\0';
  lastActivity_ = Clock::now();
  received_ = 0;
  seenReceived_ = 0;
  return ready_ && curl_easy_setopt(easy_.get(), CURLOPT_URL, RequestAddress(url).c_str()) == CURLE_OK;
}

FetchResult HttpTransfer::End(bool finished, CURLcode code, bool multiFailed) {
  FetchResult result;
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  result.status = status;
  result.detail = errorText_;
  char* redirect = nullptr;
  if (curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect) {
    result.redirect = redirect;
  }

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
        result.error = tooLarge_ || crowdedOut_ ? FetchError::TooLarge : FetchError::Transfer;
        if (crowdedOut_) result.detail = "the pages in flight together are over the size limit";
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
    const bool gzip = LooksGzipped(buffer_);
    if (gzip || (!buffer_.empty() && NamesDeflate(contentEncoding_))) {
      std::string inflated;
      const InflateStatus inflate = gzip ? InflateGzip(buffer_, options_.maxBodyBytes, &inflated)
                                         : InflateDeflate(buffer_, options_.maxBodyBytes, &inflated);
      switch (inflate) {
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
  ReleaseBuffer();
  return result;
}

}  // namespace quellix
