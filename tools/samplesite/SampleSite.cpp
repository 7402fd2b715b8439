#include "samplesite/SampleSite.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "samplesite/SampleConvert.h"
#include "samplesite/SampleData.h"
#include "samplesite/SamplePages.h"
#include "samplesite/SamplePictures.h"
#include "samplesite/SampleText.h"

namespace quellix::samplesite {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kGbkHtml = "text/html; charset=gbk";
constexpr const char* kCookieName = "qx_visit";
// Bytes written per pause when an answer drips: a 1000-byte body takes 16 pauses, the last one for
// 40 bytes.
constexpr std::size_t kDripPiece = 64;
constexpr std::size_t kGarbageBytes = std::size_t{5} << 20;
// Size before compression, 83,886,080 zero bytes; what travels is the far smaller gzip stream of
// them.
constexpr std::size_t kBombBytes = std::size_t{80} << 20;
// A handler that sleeps keeps its thread, so 24 requests held by the silent switch leave no thread
// for another connection.
constexpr int kServerThreads = 24;
// An idle kept-alive connection holds a server thread (and Stop) this long.
constexpr int kKeepAliveSeconds = 1;

// What a route answers, before the fault switches and compression.
struct Answer {
  int status = 200;
  std::string body;
  std::string type = kGbkHtml;
  bool toGbk = true;  // body is UTF-8 and goes out as GBK
  // Extra headers in the order they are added. A Content-Encoding here tells Send that the body is
  // already compressed.
  std::vector<std::pair<std::string, std::string>> headers;
};

Answer Page(std::string body) {
  Answer answer;
  answer.body = std::move(body);
  return answer;
}

// For bodies whose bytes must arrive unchanged, such as pictures, compressed data and UTF-8 text:
// clearing toGbk keeps Send from converting them.
Answer Raw(std::string body, std::string type) {
  Answer answer;
  answer.body = std::move(body);
  answer.type = std::move(type);
  answer.toGbk = false;
  return answer;
}

// The body stays empty, so Send neither compresses nor cuts nor drips a redirect unless a body
// fault replaces it.
Answer Redirect(std::string location) {
  Answer answer = Raw(std::string(), "text/html");
  answer.status = 302;
  answer.headers.emplace_back("Location", std::move(location));
  return answer;
}

Answer NotFound(const std::string& path) {
  Answer answer = Page(NotFoundPage(path));
  answer.status = 404;
  return answer;
}

// A whole number made only of digits, or nothing.
std::optional<std::uint64_t> Number(const std::string& text) {
  // The largest 19-digit number, 9999999999999999999, still fits in 64 bits, so strtoull cannot
  // overflow here. A sign, a space or an empty text gives nothing.
  if (text.empty() || text.size() > 19) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::strtoull(text.c_str(), nullptr, 10);
}

// The whole text must be used up: "12.5" gives 12.5, while "12x" and an empty text give nothing.
// Callers store that as an absent limit or keep the default.
std::optional<double> Decimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return value;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Six digits without a leading "#", in either case.
bool IsHexColour(const std::string& text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Keeps a cookie name or value to characters that cannot end the header line or start another
// cookie attribute.
bool IsToken(const std::string& text) {
  return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
  });
}

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, std::string_view head) {
  return text.rfind(head, 0) == 0;
}

// Compresses the whole text as one gzip stream, through a fixed buffer whose filled part is
// appended after each call.
std::string Gzip(const std::string& data) {
  z_stream zs{};
  // 15 asks for the full 32 KiB window, and the added 16 makes zlib write a gzip header and
  // trailer in place of its own.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return data;
  std::string out;
  char buffer[32768];
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  int ret = Z_OK;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    // With Z_FINISH, deflate returns Z_OK while output is still pending and Z_STREAM_END once the
    // trailer is written, which ends the loop.
    ret = deflate(&zs, Z_FINISH);
    out.append(buffer, sizeof buffer - zs.avail_out);
  } while (ret == Z_OK);
  deflateEnd(&zs);
  return out;
}

// Gives the zlib format, which is what HTTP means by the "deflate" encoding. compressBound sets
// the room for the worst case, and the string is cut to the real length afterwards.
std::string ZlibCompress(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
               static_cast<uLong>(data.size())) != Z_OK) {
    return std::string();
  }
  out.resize(size);
  return out;
}

// gzip of `bytes` zero bytes, compressed a mebibyte at a time.
std::string GzipOfZeros(std::size_t bytes) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return std::string();
  const std::string zeros(std::size_t{1} << 20, '\0');
  std::string out;
  char buffer[32768];
  std::size_t left = bytes;
  do {
    const std::size_t take = std::min(left, zeros.size());
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    zs.avail_in = static_cast<uInt>(take);
    left -= take;
    // Only the last piece may finish the stream; finishing earlier would leave the later pieces
    // out. For zero bytes the loop still runs once and yields a complete, empty gzip.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A full buffer means that more output may be waiting. It has to be drained before the next
    // piece replaces next_in, or input not yet consumed would be lost.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buffer);
      zs.avail_out = sizeof buffer;
      deflate(&zs, flush);
      out.append(buffer, sizeof buffer - zs.avail_out);
    } while (zs.avail_out == 0);
  } while (left > 0);
  deflateEnd(&zs);
  return out;
}

// A gzip body that no inflater accepts: the header is intact, a byte of the
// compressed data is changed and the last 40 % of the stream is missing.
std::string DamagedGzip(const std::string& page) {
  std::string gz = Gzip(page.empty() ? std::string("damaged") : page);
  // Of 1000 compressed bytes 600 remain. The floor of 14 keeps the ten header bytes and the byte
  // changed below even for a tiny page.
  const std::size_t keep = std::max<std::size_t>(14, gz.size() * 6 / 10);
  if (gz.size() > keep) gz.resize(keep);
  // Offset 12 lies just past the ten-byte gzip header, so the damage falls in the compressed data.
  // XOR with a nonzero value always changes the byte.
  if (gz.size() > 12) gz[12] = static_cast<char>(gz[12] ^ 0x5A);
  return gz;
}

std::string SanitisedHost(const std::string& host, const std::string& fallback) {
  const bool ok = !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
           c == ':' || c == '[' || c == ']';
  });
  return ok ? host : fallback;
}

}  // namespace

class SampleSite::Impl {
 public:
  // Members are initialised in the order of their declaration, so options_ must stay declared
  // before catalogue_, and both before gateway_, which are built from them.
  explicit Impl(SampleSiteOptions options)
      : options_(std::move(options)),
        catalogue_(options_.seed, options_.items),
        gateway_(catalogue_, options_.gateway) {
    // Derived from the seed alone, so a cookie outlives a restart with the same seed. Seed 1 gives
    // "v7936".
    cookieValue_ = "v" + std::to_string(options_.seed * 7919u + 17u);
  }

  ~Impl() { Stop(); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool Start(int port);
  void Stop();
  int Port() const { return port_.load(); }
  // Gives port 0 before the first successful Start. Stop does not reset the port, so afterwards
  // the last one is still reported.
  std::string HostPort() const { return std::string(kLoopback) + ":" + std::to_string(port_.load()); }

  std::vector<std::string> RequestLog() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }
  void ClearRequestLog() {
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.clear();
  }
  const SampleSiteOptions& Options() const { return options_; }
  const SampleOrderBook& OrderBook() const { return gateway_.OrderBook(); }

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);
  Answer Route(const httplib::Request& request, const std::string& host);
  Answer RouteTest(const httplib::Request& request, const std::string& host);
  Answer SearchResults(const httplib::Request& request, const std::string& host);
  Answer ApiTool(const httplib::Request& request, const std::string& host);
  Answer Gateway(const httplib::Request& request, const std::string& host);
  void Send(httplib::Response& response, Answer answer, bool faulty, bool dropThis);

  // Sleeps for the given time; false (at once) when the site is stopping.
  bool Wait(std::chrono::milliseconds duration);
  bool FaultApplies(const httplib::Request& request) const {
    if (options_.faultPage > 0 && request.get_param_value("toPage") != std::to_string(options_.faultPage)) {
      return false;
    }
    return options_.faultPath.empty() || StartsWith(request.path, options_.faultPath);
  }
  SampleItem ItemFor(std::uint64_t id) const {
    if (const SampleItem* known = catalogue_.Find(id)) return *known;
    return MakeItem(options_.seed, id);
  }
  const std::string& Garbage();
  const std::string& Bomb();

  const SampleSiteOptions options_;
  const Catalogue catalogue_;
  SampleGateway gateway_;
  std::string cookieValue_;

  // Set exactly while the site runs; Start and Stop test and replace it without a lock, so they
  // must not run at the same time.
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<int> port_{0};
  // Counts requests that got past the overall latency; the every-Nth switches and /test/stats use
  // it.
  std::atomic<long long> requests_{0};
  // Tells Start that listening ended before the server was seen running, so that it does not wait
  // forever.
  std::atomic<bool> listenEnded_{false};

  mutable std::mutex logMutex_;
  std::vector<std::string> log_;

  // Guards stopping_, the condition that sleeping handlers wait for through stopChanged_.
  std::mutex stopMutex_;
  std::condition_variable stopChanged_;
  bool stopping_ = false;

  // The large bodies are built on first use, once, and not changed afterwards, so handlers can
  // read them without a lock.
  std::once_flag garbageOnce_;
  std::string garbage_;
  std::once_flag bombOnce_;
  std::string bomb_;
};

// Returns true once the server accepts connections. A site that already runs, a port that cannot
// be bound or a listener that ends at once gives false.
bool SampleSite::Impl::Start(int port) {
  if (server_) return false;
  auto server = std::make_unique<httplib::Server>();
  server->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server->set_keep_alive_max_count(1000);
  server->set_keep_alive_timeout(kKeepAliveSeconds);
  // Head and body go out in separate writes; without this every answer waits
  // for the delayed acknowledgement of the first.
  server->set_tcp_nodelay(true);
  // One pattern takes all GET paths, and Route compares the path itself; POST is accepted for the
  // gateway address alone.
  server->Get(".*",
              [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); });
  server->Post("/router/rest",
               [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); });
  // Port 0 lets the system choose a free port. Binding happens here rather than on the thread, so
  // a failure can be returned and the port is known before the first request.
  const int bound =
      port == 0 ? server->bind_to_any_port(kLoopback) : (server->bind_to_port(kLoopback, port) ? port : -1);
  if (bound <= 0) return false;
  {
    // Clears the flag of an earlier Stop; left set, it would make every Wait of the restarted site
    // fail at once.
    std::lock_guard<std::mutex> lock(stopMutex_);
    stopping_ = false;
  }
  // Must be set before the thread starts, since the thread reads server_ and handlers may need
  // port_ for the fallback host.
  server_ = std::move(server);
  port_ = bound;
  listenEnded_ = false;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listenEnded_ = true;
  });
  // stop() only takes effect once the accept loop runs.
  while (!server_->is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (listenEnded_) {
    // The thread has to be joined before the server it uses is destroyed.
    thread_.join();
    server_.reset();
    return false;
  }
  return true;
}

// Does nothing when the site is not running, so a second call, or the destructor after an explicit
// Stop, is harmless.
void SampleSite::Impl::Stop() {
  if (!server_) return;
  {
    // Set under the mutex so that a handler about to sleep cannot miss the wake-up. This must come
    // before the join: the listener waits for its handlers, and a silent one would otherwise sleep
    // on for up to an hour at a time.
    std::lock_guard<std::mutex> lock(stopMutex_);
    stopping_ = true;
  }
  stopChanged_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

bool SampleSite::Impl::Wait(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(stopMutex_);
  // wait_for returns the flag's value at the end, so the negation is true after a full sleep. The
  // flag is also tested before sleeping, which makes later waits return at once.
  return !stopChanged_.wait_for(lock, duration, [this] { return stopping_; });
}

// Fills the buffer from a linear congruential generator started from the seed, so the same seed
// gives the same bytes. call_once makes simultaneous first requests wait for one build.
const std::string& SampleSite::Impl::Garbage() {
  std::call_once(garbageOnce_, [this] {
    garbage_.resize(kGarbageBytes);
    std::uint64_t state = options_.seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::size_t i = 0; i < garbage_.size(); ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      // The high byte is taken because the low bits of such a generator repeat after short
      // periods.
      garbage_[i] = static_cast<char>(state >> 56);
    }
    garbage_[1] = 'G';  // never mistaken for a gzip body
  });
  return garbage_;
}

const std::string& SampleSite::Impl::Bomb() {
  std::call_once(bombOnce_, [this] { bomb_ = GzipOfZeros(kBombBytes); });
  return bomb_;
}

void SampleSite::Impl::Handle(const httplib::Request& request, httplib::Response& response) {
  {
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.push_back(request.target);
  }
  const std::string host = SanitisedHost(request.get_header_value("Host"), HostPort());
  if (options_.latencyMs > 0 && !Wait(std::chrono::milliseconds(options_.latencyMs))) {
    response.status = 503;
    return;
  }
  const long long number = ++requests_;
  const bool dropThis = options_.dropEveryNth > 0 && number % options_.dropEveryNth == 0;
  if (options_.delayEveryNth > 0 && number % options_.delayEveryNth == 0 && options_.delayMs > 0 &&
      !Wait(std::chrono::milliseconds(options_.delayMs))) {
    response.status = 503;
    return;
  }
  const bool faulty = FaultApplies(request);
  const std::string self = "http://" + host + request.target;

  if (faulty && options_.silent) {
    while (Wait(std::chrono::hours(1))) {
    }
    response.status = 503;
    return;
  }
  Answer answer;
  if (faulty && options_.requireCookie &&
      request.get_header_value("Cookie").find(std::string(kCookieName) + "=" + cookieValue_) == std::string::npos) {
    answer = Redirect(self);
    answer.headers.emplace_back("Set-Cookie", std::string(kCookieName) + "=" + cookieValue_ + "; Path=/");
  } else if (faulty && options_.redirectLoop) {
    answer = Redirect(self);
  } else if (faulty && options_.errorStatus >= 400) {
    answer = Page(ErrorPage(options_.errorStatus));
    answer.status = options_.errorStatus;
  } else {
    answer = Route(request, host);
  }
  Send(response, std::move(answer), faulty, dropThis);
}

void SampleSite::Impl::Send(httplib::Response& response, Answer answer, bool faulty, bool dropThis) {
  std::string body = answer.toGbk ? GbkFromUtf8(answer.body) : std::move(answer.body);
  std::string type = answer.type;
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);

  if (faulty && options_.endless) {
    // Chunks without end: no length is told and the last one never comes.
    // Sent as bytes, which the server library never compresses.
    response.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
      static const std::string piece(std::size_t{64} << 10, 'x');
      return Wait(std::chrono::milliseconds(1)) && sink.write(piece.data(), piece.size());
    });
    return;
  }
  if (faulty && options_.garbage) body = Garbage();
  if (faulty && options_.compressedBomb) {
    body = Bomb();
    response.set_header("Content-Encoding", "gzip");
  } else if (faulty && options_.damagedGzip) {
    body = DamagedGzip(body);
    response.set_header("Content-Encoding", "gzip");
  } else if (options_.gzip && !body.empty() && !response.has_header("Content-Encoding")) {
    body = Gzip(body);
    response.set_header("Content-Encoding", "gzip");
  }

  if (body.empty()) {
    response.set_content(std::string(), type);
    return;
  }
  // Every body goes out through a content provider with a known length:
  // the server library then sends it as it is (it would compress a plain text
  // body on its own when the request accepts gzip).
  auto data = std::make_shared<std::string>(std::move(body));
  const bool drop = dropThis || (faulty && options_.dropConnection);
  const int dripMs = faulty ? options_.dripMs : 0;
  const std::size_t size = data->size();
  response.set_content_provider(
      size, type, [this, data, drop, dripMs](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (drop) {
          const std::size_t half = data->size() / 2;
          if (offset < half) sink.write(data->data() + offset, half - offset);
          return false;  // the connection is closed with the body cut short
        }
        if (dripMs > 0) {
          if (!Wait(std::chrono::milliseconds(dripMs))) return false;
          return sink.write(data->data() + offset, std::min(length, kDripPiece));
        }
        return sink.write(data->data() + offset, length);
      });
}

Answer SampleSite::Impl::Route(const httplib::Request& request, const std::string& host) {
  const std::string& path = request.path;
  const unsigned seed = options_.seed;
  auto param = [&request](const char* key) { return request.get_param_value(key); };

  if (path == "/" || path == "/index.htm" || path == "/index.html") return Page(IndexPage(host, catalogue_));
  if (path == "/spreader/auction_list.htm") return SearchResults(request, host);
  if (path == "/spreader/gen_auction_code.htm") {
    const std::optional<std::uint64_t> id = Number(param("auction_id"));
    if (id && *id >= kSmallestItemId) {
      const SampleItem item = ItemFor(*id);
      return Page(PromotionCodePage(&item, host, seed, *id == options_.longLinkItem ? 4000 : 0));
    }
    return Page(PromotionCodePage(nullptr, host, seed));
  }
  if (path == "/item.htm") {
    const std::optional<std::uint64_t> id = Number(param("id"));
    if (!id || *id < kSmallestItemId) return NotFound(path);
    return Page(ItemPage(ItemFor(*id), host));
  }
  if (StartsWith(path, "/desc/") && EndsWith(path, ".js")) {
    const std::optional<std::uint64_t> id = Number(path.substr(6, path.size() - 9));
    if (!id || *id < kSmallestItemId) return NotFound(path);
    Answer answer = Page(DescriptionScript(ItemFor(*id), host));
    answer.type = "application/x-javascript; charset=gbk";
    return answer;
  }
  if (path == "/detail_rate.htm") {
    const std::optional<std::uint64_t> id = Number(param("auctionNumId"));
    if (id && *id >= kSmallestItemId) {
      const SampleItem item = ItemFor(*id);
      return Page(RatingPage(&item, host));
    }
    return Page(RatingPage(nullptr, host));
  }
  if (path == "/spreader/adShopHotList.htm") {
    const std::optional<std::uint64_t> id = Number(param("oid"));
    if (!id) return NotFound(path);
    return Page(ShopPromotionListPage(MakeShop(seed, *id), catalogue_, host));
  }
  if (path == "/spreader/gen_shop_prom_code.htm") {
    const std::optional<std::uint64_t> id = Number(param("pid"));
    if (!id) return NotFound(path);
    return Page(ShopPromotionCodePage(MakeShop(seed, *id), host, seed));
  }
  if (path == "/shop/view_shop.htm") {
    const std::optional<std::uint64_t> id = Number(param("user_number_id"));
    if (!id) return NotFound(path);
    return Page(ShopPage(MakeShop(seed, *id), catalogue_, host));
  }
  if (path == "/apitools/getResult.htm") return ApiTool(request, host);
  if (path == "/router/rest") return Gateway(request, host);
  if (const auto shortLink = ShortLinkAnswer(catalogue_, path)) {
    if (shortLink->status == 302) return Redirect(shortLink->location);
    return Raw(shortLink->body, "text/html;charset=UTF-8");
  }
  if (path == "/soft/" || path == "/soft") {
    const std::string text = param("c");
    const std::string back = param("b");
    return Page(NoticePage(IsHexColour(text) ? text : "FF2020", IsHexColour(back) ? back : "E3EEFD"));
  }
  if (path == "/search") {
    return Page(FallbackSearchPage(catalogue_, Trim(Utf8FromGbk(param("q"))), param("pid"), host));
  }
  if (path == "/click") {
    const std::optional<std::uint64_t> id = Number(param("e"));
    if (!id || *id < kSmallestItemId) return NotFound(path);
    return Redirect("http://" + host + "/item.htm?id=" + std::to_string(*id));
  }
  if (path == "/click/shop") {
    const std::optional<std::uint64_t> id = Number(param("sid"));
    if (!id) return NotFound(path);
    return Redirect("http://" + host + "/shop/view_shop.htm?user_number_id=" + std::to_string(*id));
  }
  if (path == "/demo/addresses.txt") return Raw(DemoAddresses(catalogue_, host), "text/plain; charset=us-ascii");
  if (path == "/bao/uploaded/broken.png") return Raw(BrokenPicturePng(), "image/png");
  if (path == "/bao/uploaded/huge.png") return Raw(HugePicturePng(), "image/png");
  if (StartsWith(path, "/bao/uploaded/i3/T3") && EndsWith(path, ".png")) {
    const std::optional<std::uint64_t> id = Number(path.substr(19, path.size() - 19 - 4));
    if (!id) return NotFound(path);
    return Raw(PosterPicturePng(*id), "image/png");
  }
  if (StartsWith(path, "/bao/uploaded/") && EndsWith(path, ".jpg")) return Raw(PictureJpeg(path), "image/jpeg");
  if (StartsWith(path, "/newrank/") && EndsWith(path, ".gif")) return Raw(RankIconGif(), "image/gif");
  if (EndsWith(path, ".png")) return Raw(IconPng(), "image/png");
  if (StartsWith(path, "/test/")) return RouteTest(request, host);
  return NotFound(path);
}

// Turns the request's parameters into a SearchQuery. Values that are missing or do not parse leave
// the query's defaults or an absent limit, so a bad parameter never makes the search fail.
Answer SampleSite::Impl::SearchResults(const httplib::Request& request, const std::string& host) {
  auto param = [&request](const char* key) { return request.get_param_value(key); };
  SearchQuery query;
  query.keyword = Trim(Utf8FromGbk(param("q")));
  query.category = request.has_param("cat") && !param("cat").empty() ? param("cat") : "0";
  if (const auto sort = Number(param("od")); sort && *sort >= 1 && *sort <= 8) query.sort = static_cast<int>(*sort);
  // Limited to 20 while still 64 bits wide; converting first could turn a huge number into a
  // negative one.
  if (const auto low = Number(param("rs"))) query.creditMin = static_cast<int>(std::min<std::uint64_t>(*low, 20));
  if (const auto high = Number(param("re"))) query.creditMax = static_cast<int>(std::min<std::uint64_t>(*high, 20));
  query.rateMin = Decimal(param("conts"));
  query.rateMax = Decimal(param("conte"));
  query.priceMin = Decimal(param("cs"));
  query.priceMax = Decimal(param("ce"));
  // The fraction is cut off, so "12.9" searches from 12.
  if (const auto low = Decimal(param("hs"))) query.promotionsMin = static_cast<long long>(*low);
  if (const auto high = Decimal(param("he"))) query.promotionsMax = static_cast<long long>(*high);
  std::string places = Utf8FromGbk(param("loc"));
  // Full-width commas become plain ones, so that one separator is left for the split. Searching on
  // from the same place is enough, as the plain comma does not match again.
  for (std::size_t at = places.find("，"); at != std::string::npos; at = places.find("，", at)) {
    places.replace(at, std::string("，").size(), ",");
  }
  std::size_t start = 0;
  while (start < places.size()) {
    // Without a further comma the end is the text's length, and the step past it ends the loop.
    // "A,, B" gives "A" and "B": blanks are trimmed and empty places skipped.
    const std::size_t end = std::min(places.find(',', start), places.size());
    const std::string place = Trim(places.substr(start, end - start));
    if (!place.empty()) query.locations.push_back(place);
    start = end + 1;
  }
  query.sevenDayReturn = param("p4") == "1";
  query.overseas = param("pt") == "1";
  query.mall = param("user_type") == "1";
  query.vip = param("vip") == "1";
  query.realDescription = param("isp") == "1";
  query.repair30 = param("p16") == "1";
  query.cashCoupon = param("bs") == "1";
  if (const auto page = Number(param("toPage")); page && *page >= 1) {
    query.page = static_cast<int>(std::min<std::uint64_t>(*page, 1000000));
  }
  // 500 results a page become 200, while 0 keeps the default.
  if (const auto size = Number(param("perPageSize")); size && *size >= 1) {
    query.perPage = static_cast<int>(std::min<std::uint64_t>(*size, 200));
  }
  // Taken from the raw target and not from the parsed parameters, so the pager links keep the
  // percent-encoding as it was sent.
  const std::size_t mark = request.target.find('?');
  const std::string rawQuery = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
  return Page(SearchResultsPage(catalogue_, query, host, Utf8FromGbk(rawQuery)));
}

// GET with the parameters in the query, or POST with them in a form body.
Answer SampleSite::Impl::Gateway(const httplib::Request& request, const std::string& host) {
  httplib::Params all = request.params;
  // The body is parsed here only when the library has found no parameters of its own, so a form it
  // has already read is not added twice.
  if (request.method == "POST" && !request.body.empty() && all.empty()) {
    httplib::detail::parse_query_text(request.body, all);
  }
  std::map<std::string, std::string> params;
  // emplace keeps the first value when a name occurs more than once.
  for (const auto& [name, value] : all) params.emplace(name, value);
  return Raw(gateway_.Answer(params, host), "application/json;charset=UTF-8");
}

// The method is checked before the id, so a wrong method gives error 22 whatever the id. Errors
// travel inside the XML, and the HTTP status stays 200.
Answer SampleSite::Impl::ApiTool(const httplib::Request& request, const std::string& host) {
  std::string xml;
  const std::optional<std::uint64_t> id = Number(request.get_param_value("num_iid"));
  if (request.get_param_value("method") != "taobao.item.get") {
    xml = ApiErrorXml("22", "Invalid method");
  } else if (!id || *id < kSmallestItemId) {
    xml = ApiErrorXml("560", "Remote service error: item not found");
  } else {
    xml = ApiItemXml(ItemFor(*id), host);
  }
  return Raw(ApiToolPage(xml), "text/html; charset=utf-8");
}

Answer SampleSite::Impl::RouteTest(const httplib::Request& request, const std::string& host) {
  const std::string& path = request.path;
  if (path == "/test/headers") {
    std::string out = request.method + " " + request.target + " " + request.version + "\n";
    for (const auto& [name, value] : request.headers) out += name + ": " + value + "\n";
    out += "Remote-Port: " + std::to_string(request.remote_port) + "\n";
    return Raw(out, "text/plain");
  }
  if (path == "/test/set-cookie") {
    const std::string name = request.get_param_value("name");
    const std::string value = request.get_param_value("value");
    if (!IsToken(name) || !IsToken(value)) return NotFound(path);
    Answer answer = Raw("cookie set\n", "text/plain");
    answer.headers.emplace_back("Set-Cookie", name + "=" + value + "; Path=/");
    return answer;
  }
  if (path == "/test/nul") return Raw(NulTestBody(), "application/octet-stream");
  if (path == "/test/empty") return Raw(std::string(), "text/html");
  if (path == "/test/redirect") {
    const std::uint64_t left = Number(request.get_param_value("n")).value_or(0);
    if (left == 0) return Raw("redirects done\n", "text/plain");
    return Redirect("http://" + host + "/test/redirect?n=" + std::to_string(left - 1));
  }
  if (path == "/test/redirect-to") return Redirect(request.get_param_value("url"));
  if (path == "/test/deflate") {
    // ?raw=1: raw deflate, the zlib stream without its header and check sum.
    std::string body = ZlibCompress(DeflateTestText());
    if (request.get_param_value("raw") == "1" && body.size() > 6) body = body.substr(2, body.size() - 6);
    Answer answer = Raw(std::move(body), "text/html");
    answer.headers.emplace_back("Content-Encoding", "deflate");
    return answer;
  }
  if (path == "/test/gzip") {
    Answer answer = Raw(Gzip(DeflateTestText()), "text/html");
    answer.headers.emplace_back("Content-Encoding", "gzip");
    return answer;
  }
  if (path == "/test/stats") {
    // The requests answered before this one (the benchmarks divide by it).
    return Raw("requests " + std::to_string(requests_.load() - 1) + "\n", "text/plain");
  }
  return NotFound(path);
}

SampleSite::SampleSite(SampleSiteOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// Defined here because Impl is complete only in this file, and unique_ptr needs the whole type to
// delete it.
SampleSite::~SampleSite() = default;
bool SampleSite::Start(int port) {
  return impl_->Start(port);
}
void SampleSite::Stop() {
  impl_->Stop();
}
int SampleSite::Port() const {
  return impl_->Port();
}
std::string SampleSite::HostPort() const {
  return impl_->HostPort();
}
std::vector<std::string> SampleSite::RequestLog() const {
  return impl_->RequestLog();
}
void SampleSite::ClearRequestLog() {
  impl_->ClearRequestLog();
}
const SampleSiteOptions& SampleSite::Options() const {
  return impl_->Options();
}

const SampleOrderBook& SampleSite::OrderBook() const {
  return impl_->OrderBook();
}

}  // namespace quellix::samplesite
