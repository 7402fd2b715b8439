// FetchPage against the sample site, in-process on an ephemeral loopback port.

#include "core/fetch/HttpFetcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "samplesite/SampleData.h"
#include "samplesite/SamplePages.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

using samplesite::SampleSite;
using samplesite::SampleSiteOptions;
using namespace std::chrono_literals;

const std::string kItemPath = "/item.htm?id=520000000002";

// Port 0 lets the system choose a free port, so several sites can run side by side. The check is
// an EXPECT because ASSERT needs a function that returns void.
std::unique_ptr<SampleSite> StartSite(SampleSiteOptions options = {}) {
  auto site = std::make_unique<SampleSite>(std::move(options));
  EXPECT_TRUE(site->Start(0));
  return site;
}

std::string Url(const SampleSite& site, const std::string& path) {
  return "http://" + site.HostPort() + path;
}

// The value of one header line of the /test/headers echo, or "" when absent.
std::string EchoedHeader(const std::string& echo, const std::string& name) {
  // The leading newline ties the name to the start of a line, so "Cookie" is not found inside
  // "Set-Cookie", and the colon keeps "Accept" from matching "Accept-Encoding".
  const std::string key = "\n" + name + ": ";
  const std::size_t at = echo.find(key);
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + key.size();
  // If the value is on a last line without a newline, find gives npos and the huge count makes
  // substr take the rest of the text.
  return echo.substr(start, echo.find('\n', start) - start);
}

TEST(HttpFetcherTest, StopFlagGivesEmptyTextAndSendsNothing) {
  auto site = StartSite();
  // The fetcher sees later changes to these flags, as the second half of the test relies on, so
  // they are declared first and outlive it.
  StopFlags flags;
  flags.stopRequested = true;
  HttpFetcher fetcher(flags);
  EXPECT_EQ(fetcher.FetchPage(Url(*site, kItemPath)), "");
  // Stopped means that the request was never sent; a transfer cut off after sending ends as
  // Aborted instead.
  EXPECT_EQ(fetcher.Fetch(Url(*site, kItemPath)).error, FetchError::Stopped);
  EXPECT_TRUE(site->RequestLog().empty());

  // Clearing the flag is enough to make the same fetcher usable again, and the single log entry
  // confirms that the two earlier calls left no request behind.
  flags.stopRequested = false;
  EXPECT_FALSE(fetcher.FetchPage(Url(*site, kItemPath)).empty());
  EXPECT_EQ(site->RequestLog().size(), 1u);
}

TEST(HttpFetcherTest, PlainBodyComesByteForByteWithNulBytes) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  const FetchResult result = fetcher.Fetch(Url(*site, "/test/nul"));
  EXPECT_EQ(result.error, FetchError::None);
  EXPECT_EQ(result.status, 200);
  EXPECT_FALSE(result.inflated);
  EXPECT_EQ(result.body, samplesite::NulTestBody());
  EXPECT_EQ(fetcher.FetchPage(Url(*site, "/test/nul")), samplesite::NulTestBody());
}

TEST(HttpFetcherTest, GzipAnswerComesInflated) {
  SampleSiteOptions gzipOptions;
  gzipOptions.gzip = true;
  // Two sites serve the same page, one compressed and one plain, so the plain answer can act as
  // the reference for the inflated one.
  auto gzipSite = StartSite(gzipOptions);
  auto plainSite = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);

  const FetchResult plain = fetcher.Fetch(Url(*plainSite, kItemPath));
  const FetchResult compressed = fetcher.Fetch(Url(*gzipSite, kItemPath));
  ASSERT_EQ(compressed.error, FetchError::None);
  EXPECT_TRUE(compressed.inflated);
  EXPECT_FALSE(plain.inflated);
  // Same page apart from the port in its addresses.
  std::string expected = plain.body;
  // Both sites run at the same time and so have different ports, which the page repeats in its own
  // addresses. These are swapped before the bodies can be compared.
  for (std::size_t at = expected.find(plainSite->HostPort()); at != std::string::npos;
       at = expected.find(plainSite->HostPort(), at)) {
    expected.replace(at, plainSite->HostPort().size(), gzipSite->HostPort());
  }
  EXPECT_EQ(compressed.body, expected);

  // This path answers with gzip even on the site whose gzip option is off.
  const FetchResult fixed = fetcher.Fetch(Url(*plainSite, "/test/gzip"));
  EXPECT_TRUE(fixed.inflated);
  EXPECT_EQ(fixed.body, samplesite::DeflateTestText());
}

TEST(HttpFetcherTest, BodyAnnouncedAsDeflateComesInflated) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  // Servers send both a zlib stream and raw deflate under that name.
  for (const char* path : {"/test/deflate", "/test/deflate?raw=1"}) {
    const FetchResult result = fetcher.Fetch(Url(*site, path));
    EXPECT_EQ(result.error, FetchError::None) << path;
    EXPECT_TRUE(result.inflated) << path;
    EXPECT_EQ(result.body, samplesite::DeflateTestText()) << path;
  }
}

TEST(HttpFetcherTest, EmptyBodyGivesEmptyText) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  const FetchResult result = fetcher.Fetch(Url(*site, "/test/empty"));
  EXPECT_EQ(result.error, FetchError::None);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, "");
  // An empty body with status 200 is a success, so empty text from FetchPage does not by itself
  // prove a failure. Fetch has to be asked for the difference.
  EXPECT_TRUE(result.Ok());
}

// One way for a fetch to fail: how the site misbehaves, what is requested with which fetcher
// options, and the outcome to expect.
struct FailureCase {
  const char* name;
  SampleSiteOptions site;
  std::string path;
  HttpFetcherOptions fetcher;
  // None is right for an HTTP error status, since the transfer itself went well; Ok() is false for
  // such an answer all the same.
  FetchError error;
  // Zero means that the status is not compared, for cases where no final answer arrives or its
  // status does not matter.
  long status;
};

// Lets a case change one option inside the initializer list below. The lambdas capture nothing, so
// they convert to the plain function pointer taken here.
SampleSiteOptions With(void (*change)(SampleSiteOptions&)) {
  SampleSiteOptions options;
  change(options);
  return options;
}

HttpFetcherOptions ShortReadTimeout() {
  HttpFetcherOptions options;
  // Shortened from the default so that the case with the silent server ends after about a second.
  options.readTimeout = 1s;
  return options;
}

// Against a page dripped at 320 bytes a second (64 bytes every 200 ms), far
// inside the read time-out: only the page limit or the rate floor ends it.
HttpFetcherOptions OneSecondPageLimit() {
  HttpFetcherOptions options;
  // After one second about 320 bytes of a page of about 3 KB have come, so the limit strikes in
  // the middle of the body.
  options.pageTimeout = 1s;
  return options;
}

HttpFetcherOptions RateFloorAboveTheDrip() {
  HttpFetcherOptions options;
  // The drip brings about 320 bytes in a window of one second, well under the 1000 asked for,
  // while the pauses of 200 ms stay too short for a read time-out.
  options.minBytesPerSecond = 1000;
  options.rateWindow = 1s;
  return options;
}

HttpFetcherOptions OneMebibyteCap() {
  HttpFetcherOptions options;
  // The garbage page is 5 MiB long, so it crosses this cap of 1048576 bytes partway through.
  options.maxBodyBytes = std::size_t{1} << 20;
  return options;
}

class HttpFetcherFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HttpFetcherFailureTest, GivesEmptyText) {
  const FailureCase& c = GetParam();
  // A site of its own for each case keeps one fault from leaking into the next.
  auto site = StartSite(c.site);
  StopFlags flags;
  HttpFetcher fetcher(flags, c.fetcher);
  const FetchResult result = fetcher.Fetch(Url(*site, c.path));
  EXPECT_EQ(result.error, c.error) << FetchErrorText(result.error) << " " << result.detail;
  if (c.status != 0) {
    EXPECT_EQ(result.status, c.status);
  }
  EXPECT_FALSE(result.Ok());
  // The page is requested a second time through FetchPage, so the fault must be one that repeats
  // on the same site.
  EXPECT_EQ(fetcher.FetchPage(Url(*site, c.path)), "");
}

// The two drip cases expect status 200 together with TimedOut, because the headers arrive before
// the body is given up. SixteenRedirects is one step past the longest chain that is still
// followed. The names become part of the test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFetcherFailureTest,
    ::testing::Values(
        FailureCase{"DamagedGzip",
                    With([](SampleSiteOptions& o) { o.damagedGzip = true; }),
                    kItemPath,
                    {},
                    FetchError::Damaged,
                    200},
        FailureCase{
            "Status404", With([](SampleSiteOptions& o) { o.errorStatus = 404; }), kItemPath, {}, FetchError::None, 404},
        FailureCase{
            "Status500", With([](SampleSiteOptions& o) { o.errorStatus = 500; }), kItemPath, {}, FetchError::None, 500},
        FailureCase{"UnknownPath", {}, "/no/such/page.htm", {}, FetchError::None, 404},
        FailureCase{"DroppedConnection",
                    With([](SampleSiteOptions& o) { o.dropConnection = true; }),
                    kItemPath,
                    {},
                    FetchError::Transfer,
                    0},
        FailureCase{"SilentServer", With([](SampleSiteOptions& o) { o.silent = true; }), kItemPath, ShortReadTimeout(),
                    FetchError::TimedOut, 0},
        FailureCase{"RedirectLoop",
                    With([](SampleSiteOptions& o) { o.redirectLoop = true; }),
                    kItemPath,
                    {},
                    FetchError::TooManyRedirects,
                    0},
        FailureCase{"SixteenRedirects", {}, "/test/redirect?n=16", {}, FetchError::TooManyRedirects, 0},
        FailureCase{"CompressedBomb",
                    With([](SampleSiteOptions& o) { o.compressedBomb = true; }),
                    kItemPath,
                    {},
                    FetchError::TooLarge,
                    0},
        FailureCase{"BodyOverTheCap", With([](SampleSiteOptions& o) { o.garbage = true; }), kItemPath, OneMebibyteCap(),
                    FetchError::TooLarge, 0},
        FailureCase{
            "RedirectToFile", {}, "/test/redirect-to?url=file:///etc/hostname", {}, FetchError::UnsupportedScheme, 0},
        FailureCase{"DripPastThePageLimit", With([](SampleSiteOptions& o) { o.dripMs = 200; }), kItemPath,
                    OneSecondPageLimit(), FetchError::TimedOut, 200},
        FailureCase{"DripBelowTheRateFloor", With([](SampleSiteOptions& o) { o.dripMs = 200; }), kItemPath,
                    RateFloorAboveTheDrip(), FetchError::TimedOut, 200}),
    [](const ::testing::TestParamInfo<FailureCase>& testCase) { return std::string(testCase.param.name); });

TEST(HttpFetcherTest, ErrorStatusKeepsTheServersAnswerApart) {
  SampleSiteOptions options;
  options.errorStatus = 404;
  auto site = StartSite(options);
  StopFlags flags;
  HttpFetcher fetcher(flags);
  const FetchResult result = fetcher.Fetch(Url(*site, kItemPath));
  EXPECT_EQ(result.error, FetchError::None);
  EXPECT_EQ(result.status, 404);
  EXPECT_FALSE(result.body.empty());  // the error page came, but FetchPage passes nothing on
  EXPECT_EQ(fetcher.FetchPage(Url(*site, kItemPath)), "");
}

TEST(HttpFetcherTest, RefusedConnectionGivesEmptyText) {
  auto site = StartSite();
  // The address is built while the site is running; after Stop nothing listens on that port, and
  // the connection is refused.
  const std::string url = Url(*site, kItemPath);
  site->Stop();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  const FetchResult result = fetcher.Fetch(url);
  EXPECT_EQ(result.error, FetchError::Connect) << result.detail;
  EXPECT_EQ(fetcher.FetchPage(url), "");
}

TEST(HttpFetcherTest, FifteenRedirectsAreFollowed) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  EXPECT_EQ(fetcher.FetchPage(Url(*site, "/test/redirect?n=15")), "redirects done\n");
  // Fifteen redirects make sixteen requests: the first address, then one for each redirect, the
  // last of which gives the page.
  EXPECT_EQ(site->RequestLog().size(), 16u);
}

TEST(HttpFetcherTest, OnlyHttpAndHttpsAreRequested) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  // Three of these addresses name the running site's own port, so the log would have a chance to
  // show a request that was sent in spite of the scheme.
  const std::string urls[] = {"file:///etc/hostname", "ftp://" + site->HostPort() + "/", "dict://" + site->HostPort(),
                              "gopher://" + site->HostPort() + "/"};
  for (const std::string& url : urls) {
    const FetchResult result = fetcher.Fetch(url);
    EXPECT_EQ(result.error, FetchError::UnsupportedScheme) << url << ": " << result.detail;
    EXPECT_EQ(fetcher.FetchPage(url), "") << url;
  }
  EXPECT_TRUE(site->RequestLog().empty());
}

TEST(HttpFetcherTest, CookieSetByOneAnswerIsSentWithTheNext) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  const std::string before = fetcher.FetchPage(Url(*site, "/test/headers"));
  // Establishes that a new fetcher starts without cookies, so the cookie seen later must come from
  // the answer in between.
  EXPECT_EQ(EchoedHeader(before, "Cookie"), "");
  ASSERT_FALSE(fetcher.FetchPage(Url(*site, "/test/set-cookie?name=qx_token&value=abc123")).empty());
  const std::string after = fetcher.FetchPage(Url(*site, "/test/headers"));
  EXPECT_EQ(EchoedHeader(after, "Cookie"), "qx_token=abc123");

  // Another fetcher has a store of its own.
  HttpFetcher other(flags);
  EXPECT_EQ(EchoedHeader(other.FetchPage(Url(*site, "/test/headers")), "Cookie"), "");
}

// Several threads at once: one cookie store for all, and requests to one host
// spaced by the minimum interval.
TEST(HttpFetcherTest, ThreadsShareTheCookieStoreAndKeepTheInterval) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcherOptions options;
  options.minInterval = 100ms;
  HttpFetcher fetcher(flags, options);
  // Four calls may run at once, so it is the interval and not a lack of connections that has to
  // space the four fetches below.
  EXPECT_EQ(fetcher.Concurrency(), 4);
  // The cookie is stored before the threads start, so all four must send it whatever order they
  // run in.
  ASSERT_FALSE(fetcher.FetchPage(Url(*site, "/test/set-cookie?name=qx_token&value=shared")).empty());
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::future<std::string>> echoes;
  for (int k = 0; k < 4; ++k) {
    // launch::async gives each call a thread of its own; a deferred call would run one after
    // another inside get(). The lambdas hold references to the fetcher and the site, which are
    // declared earlier and outlive the futures.
    echoes.push_back(std::async(std::launch::async, [&] { return fetcher.FetchPage(Url(*site, "/test/headers")); }));
  }
  for (auto& echo : echoes) EXPECT_EQ(EchoedHeader(echo.get(), "Cookie"), "qx_token=shared");
  // The first of the four may start at once (100 ms after the cookie page at
  // the latest), the others 100 ms apart each.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

// Stop abandons a transfer in progress (not only later requests).
TEST(HttpFetcherTest, StopAbandonsTheTransferInProgress) {
  // The silent site takes the request and never answers, so without the stop the fetch would sit
  // until its read time-out.
  SampleSiteOptions silent;
  silent.silent = true;
  auto site = StartSite(silent);
  StopFlags flags;
  HttpFetcher fetcher(flags);  // the 24 s read time-out
  auto result = std::async(std::launch::async, [&] { return fetcher.Fetch(Url(*site, kItemPath)); });
  while (site->RequestLog().empty()) std::this_thread::sleep_for(1ms);
  // Set after the request has been logged, so the fetch is surely under way and must end as
  // Aborted, not Stopped.
  flags.stopRequested = true;
  // Ten seconds is well below the 24 s read time-out, so a result in that time comes from the stop
  // and not from the time-out.
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(result.get().error, FetchError::Aborted);
}

TEST(HttpFetcherTest, SiteThatRequiresItsCookieIsRead) {
  SampleSiteOptions options;
  options.requireCookie = true;
  auto site = StartSite(options);
  StopFlags flags;
  HttpFetcher fetcher(flags);
  EXPECT_FALSE(fetcher.FetchPage(Url(*site, kItemPath)).empty());
  EXPECT_EQ(site->RequestLog().size(), 2u);  // redirected once, setting the cookie
  EXPECT_FALSE(fetcher.FetchPage(Url(*site, "/soft/")).empty());
  EXPECT_EQ(site->RequestLog().size(), 3u);  // the cookie came back at once
}

TEST(HttpFetcherTest, SendsTheFixedHeaders) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  const std::string echo = fetcher.FetchPage(Url(*site, "/test/headers"));
  // The echo begins with the request line. EchoedHeader cannot find that line, because no newline
  // stands before it, so it is cut out here.
  EXPECT_EQ(echo.substr(0, echo.find('\n')), "GET /test/headers HTTP/1.1");
  EXPECT_EQ(EchoedHeader(echo, "Accept"), "text/html, */*");
  EXPECT_EQ(EchoedHeader(echo, "Accept-Encoding"), "gzip,deflate");
  EXPECT_EQ(EchoedHeader(echo, "User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
}

TEST(HttpFetcherTest, AddressIsSentUnchanged) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  // GBK bytes, a percent sign sequence and an already escaped part go out as written.
  const std::string target = "/test/headers?q=\xB0\xFC\xD3\xCA&cat=0&x=a%20b&y=%D7";
  ASSERT_FALSE(fetcher.FetchPage(Url(*site, target)).empty());
  // Guards the index into the log below, and shows that the address was requested once, without a
  // redirect.
  ASSERT_EQ(site->RequestLog().size(), 1u);
  EXPECT_EQ(site->RequestLog()[0], target);
}

TEST(HttpFetcherTest, SpaceInAnAddressGoesOutEscaped) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  ASSERT_FALSE(fetcher.FetchPage(Url(*site, "/test/headers?q=a b")).empty());
  ASSERT_EQ(site->RequestLog().size(), 1u);
  // A raw space would end the address early in the HTTP request line, so it is escaped, while the
  // bytes in the test above go out as they are.
  EXPECT_EQ(site->RequestLog()[0], "/test/headers?q=a%20b");
}

TEST(HttpFetcherTest, ConnectionIsKeptOpenBetweenFetches) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcher fetcher(flags);
  const std::string first = EchoedHeader(fetcher.FetchPage(Url(*site, "/test/headers")), "Remote-Port");
  const std::string second = EchoedHeader(fetcher.FetchPage(Url(*site, "/test/headers")), "Remote-Port");
  // Without this check two missing headers would compare equal, as empty strings, and the test
  // would pass for the wrong reason.
  ASSERT_FALSE(first.empty());
  // The same client port in both echoes means that the second request travelled over the first
  // one's connection.
  EXPECT_EQ(first, second);
}

TEST(HttpFetcherTest, DroppedConnectionFailsOnlyItsOwnFetch) {
  SampleSiteOptions options;
  // The second request is dropped and the third answered. The empty text in the middle also shows
  // that FetchPage does not quietly try again, since a third request would have succeeded.
  options.dropEveryNth = 2;
  auto site = StartSite(options);
  StopFlags flags;
  HttpFetcher fetcher(flags);
  EXPECT_FALSE(fetcher.FetchPage(Url(*site, kItemPath)).empty());
  EXPECT_EQ(fetcher.FetchPage(Url(*site, kItemPath)), "");
  EXPECT_FALSE(fetcher.FetchPage(Url(*site, kItemPath)).empty());
}

TEST(HttpFetcherTest, LargeBodyUnderTheCapComesWhole) {
  SampleSiteOptions options;
  options.garbage = true;
  auto site = StartSite(options);
  StopFlags flags;
  HttpFetcher fetcher(flags);
  // 5 MiB is 5242880 bytes; the default cap must be at least that large for this to pass.
  EXPECT_EQ(fetcher.FetchPage(Url(*site, kItemPath)).size(), std::size_t{5} << 20);
}

TEST(HttpFetcherTest, AbortFlagEndsSlowTransferPromptly) {
  SampleSiteOptions options;
  options.dripMs = 200;  // the item page (about 3 KB) would take over 8 seconds
  auto site = StartSite(options);
  StopFlags flags;
  HttpFetcher fetcher(flags);
  auto fetch = std::async(std::launch::async, [&] { return fetcher.Fetch(Url(*site, kItemPath)); });
  // Waits up to 5 seconds (500 times 10 ms) for the request to reach the site, so the abort cannot
  // come before it is sent.
  for (int i = 0; i < 500 && site->RequestLog().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(site->RequestLog().size(), 1u);
  // Leaves time for a first portion of the body, due every 200 ms, so the abort meets a transfer
  // that is already receiving.
  std::this_thread::sleep_for(300ms);
  flags.abortRequested = true;
  // Well before the drip would end.
  ASSERT_EQ(fetch.wait_for(4s), std::future_status::ready);
  const FetchResult result = fetch.get();
  EXPECT_EQ(result.error, FetchError::Aborted);
  // Later calls return at once without a request.
  EXPECT_EQ(fetcher.FetchPage(Url(*site, kItemPath)), "");
  EXPECT_EQ(site->RequestLog().size(), 1u);
}

// Waits on the queue until `count` requests have ended (or ten seconds
// passed), giving their results by tag.
std::map<std::uint64_t, FetchResult> EndedOf(FetchQueue& queue, std::size_t count) {
  std::map<std::uint64_t, FetchResult> results;
  std::vector<FetchQueue::Ended> ended;
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  // The deadline keeps a lost request from hanging the test; the caller then sees fewer results
  // than it asked for and must check the size.
  while (results.size() < count && std::chrono::steady_clock::now() < giveUp) {
    ended.clear();
    queue.Wait(50ms, ended);
    // emplace refuses a tag that is already present, so a request reported twice fails here. The
    // results are moved out, which is why ended is emptied before the next wait.
    for (FetchQueue::Ended& e : ended) EXPECT_TRUE(results.emplace(e.tag, std::move(e.result)).second) << e.tag;
  }
  return results;
}

// More requests than connections, answered late and out of order: each
// answer comes back once, with the tag of its request, with the cookies the
// fetcher's other calls set.
TEST(HttpFetcherQueueTest, EachAnswerComesBackWithItsTag) {
  SampleSiteOptions options;
  options.latencyMs = 30;
  // Some answers are held back 200 ms and the rest about 30 ms, so later requests can overtake
  // earlier ones and order cannot stand in for the tag.
  options.delayEveryNth = 3;
  options.delayMs = 200;
  auto site = StartSite(options);
  StopFlags flags;
  HttpFetcherOptions three;
  // Nine requests share three connections, so six have to wait for a free one.
  three.connections = 3;
  HttpFetcher fetcher(flags, three);
  ASSERT_FALSE(fetcher.FetchPage(Url(*site, "/test/set-cookie?name=qx_token&value=queued")).empty());
  const std::unique_ptr<FetchQueue> queue = fetcher.MakeQueue();
  ASSERT_TRUE(queue);
  std::map<std::uint64_t, std::string> expected;
  for (std::uint64_t tag = 1; tag <= 8; ++tag) {
    const std::string path = "/item.htm?id=52000000000" + std::to_string(tag);
    // The direct fetch of the same address gives the body to compare with, and it runs while
    // earlier queue entries are still pending.
    expected[tag] = fetcher.FetchPage(Url(*site, path));
    ASSERT_FALSE(expected[tag].empty());
    queue->Start(Url(*site, path), tag);
  }
  queue->Start(Url(*site, "/test/headers"), 9);
  // Requests still count as unfinished until a wait has handed them over, so all nine are counted
  // here despite the fetches made in between.
  EXPECT_EQ(queue->Unfinished(), 9u);
  std::map<std::uint64_t, FetchResult> results = EndedOf(*queue, 9);
  // Must stop the test on a mismatch, because results[tag] below would silently create an empty
  // entry for a missing tag.
  ASSERT_EQ(results.size(), 9u);
  for (const auto& [tag, body] : expected) {
    EXPECT_EQ(results[tag].error, FetchError::None) << tag;
    // Compared inside EXPECT_TRUE so that a mismatch prints the tag and not two whole pages.
    EXPECT_TRUE(results[tag].body == body) << tag;
  }
  EXPECT_EQ(EchoedHeader(results[9].body, "Cookie"), "qx_token=queued");
  EXPECT_EQ(queue->Unfinished(), 0u);
}

// A stop ends every request of the queue at the next wait: those in flight
// are abandoned, those not yet sent are never sent.
TEST(HttpFetcherQueueTest, StopEndsEveryRequestAtOnce) {
  SampleSiteOptions options;
  options.silent = true;
  auto site = StartSite(options);
  StopFlags flags;
  HttpFetcherOptions two;
  // With two connections and five requests, two are in flight when the stop comes and three are
  // still waiting.
  two.connections = 2;
  HttpFetcher fetcher(flags, two);
  const std::unique_ptr<FetchQueue> queue = fetcher.MakeQueue();
  for (std::uint64_t tag = 1; tag <= 5; ++tag) queue->Start(Url(*site, kItemPath), tag);
  std::vector<FetchQueue::Ended> ended;
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (site->RequestLog().size() < 2 && std::chrono::steady_clock::now() < giveUp) queue->Wait(50ms, ended);
  // The site never answers, so nothing may have ended yet; this also means that ended holds
  // results of the stop alone further down.
  EXPECT_TRUE(ended.empty());
  ASSERT_EQ(site->RequestLog().size(), 2u);

  flags.stopRequested = true;
  // One wait has to deliver all five, including those that never had a connection.
  queue->Wait(50ms, ended);
  ASSERT_EQ(ended.size(), 5u);
  int abandoned = 0;
  int neverSent = 0;
  for (const FetchQueue::Ended& e : ended) {
    // The error tells the two groups apart: Aborted for a request that was already sent, Stopped
    // for one that was not.
    abandoned += e.result.error == FetchError::Aborted ? 1 : 0;
    neverSent += e.result.error == FetchError::Stopped ? 1 : 0;
  }
  EXPECT_EQ(abandoned, 2);
  EXPECT_EQ(neverSent, 3);
  EXPECT_EQ(queue->Unfinished(), 0u);
  // The log has not grown, so the freed connections did not pick up the waiting requests.
  EXPECT_EQ(site->RequestLog().size(), 2u);
}

// A stop asked for through the flags ends a queue's wait, however long it
// was to last: the request in flight comes back abandoned.
TEST(HttpFetcherQueueTest, RequestStopWakesALongWait) {
  SampleSiteOptions options;
  options.silent = true;
  auto site = StartSite(options);
  StopFlags flags;
  HttpFetcherOptions noRateFloor;  // no time-out of curl's ends the wait
  noRateFloor.minBytesPerSecond = 0;
  HttpFetcher fetcher(flags, noRateFloor);
  const std::unique_ptr<FetchQueue> queue = fetcher.MakeQueue();
  queue->Start(Url(*site, kItemPath), 1);
  std::vector<FetchQueue::Ended> ended;
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (site->RequestLog().empty() && std::chrono::steady_clock::now() < giveUp) queue->Wait(50ms, ended);
  ASSERT_EQ(site->RequestLog().size(), 1u);
  ASSERT_TRUE(ended.empty());
  std::thread stopper([&flags] { flags.RequestStop(); });
  queue->Wait(std::chrono::hours(1), ended);
  stopper.join();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].tag, 1u);
  EXPECT_EQ(ended[0].result.error, FetchError::Aborted);
}

// The per-host limits hold for a queue too: requests to one host start the
// minimum interval apart, however many connections are free.
TEST(HttpFetcherQueueTest, RequestsToOneHostKeepTheInterval) {
  auto site = StartSite();
  StopFlags flags;
  HttpFetcherOptions options;
  options.minInterval = 100ms;
  HttpFetcher fetcher(flags, options);
  const std::unique_ptr<FetchQueue> queue = fetcher.MakeQueue();
  // Taken before the first Start, so the measured time covers all the gaps between requests.
  const auto start = std::chrono::steady_clock::now();
  for (std::uint64_t tag = 1; tag <= 4; ++tag) queue->Start(Url(*site, kItemPath), tag);
  const std::map<std::uint64_t, FetchResult> results = EndedOf(*queue, 4);
  ASSERT_EQ(results.size(), 4u);
  for (const auto& [tag, result] : results) EXPECT_TRUE(result.Ok()) << tag;
  // Four requests have three gaps: with the first at 0 ms, the others start at 100, 200 and 300 ms
  // at the earliest.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

// Pages without end on every connection: each is dropped as too large, and
// together they never hold more than the limit of one page; the budget is
// whole again for the next request.
TEST(HttpFetcherQueueTest, PagesInFlightTogetherKeepWithinTheLimit) {
  SampleSiteOptions options;
  options.endless = true;
  options.faultPath = "/item.htm";
  auto site = StartSite(options);
  StopFlags flags;
  HttpFetcherOptions four;
  four.connections = 4;
  four.maxBodyBytes = std::size_t{2} << 20;
  HttpFetcher fetcher(flags, four);
  const std::unique_ptr<FetchQueue> queue = fetcher.MakeQueue();
  for (std::uint64_t tag = 1; tag <= 4; ++tag) {
    queue->Start(Url(*site, "/item.htm?id=52000000000" + std::to_string(tag)), tag);
  }
  const std::map<std::uint64_t, FetchResult> results = EndedOf(*queue, 4);
  ASSERT_EQ(results.size(), 4u);
  int crowdedOut = 0;
  for (const auto& [tag, result] : results) {
    EXPECT_EQ(result.error, FetchError::TooLarge) << tag;
    EXPECT_TRUE(result.body.empty()) << tag;
    crowdedOut += result.detail.find("in flight together") != std::string::npos ? 1 : 0;
  }
  // The first pages to pass the limit together go before any one is over it alone.
  EXPECT_GE(crowdedOut, 1);
  EXPECT_EQ(fetcher.FetchPage(Url(*site, "/test/nul")), samplesite::NulTestBody());
}

}  // namespace
}  // namespace quellix
