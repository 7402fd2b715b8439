// The posters' pictures over the sample site: the hosts they may come from,
// several in flight, the cache and its limit, and each reason a picture is
// not had.

#include "core/poster/PosterPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/fetch/HttpFetcher.h"
#include "core/settings/Hosts.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "core/text/ProfileFile.h"
#include "samplesite/SampleData.h"
#include "samplesite/SamplePictures.h"
#include "samplesite/SampleSite.h"
#include "support/ScratchFolder.h"

namespace quellix::poster {
namespace {

namespace fs = std::filesystem;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;

// A queue that tells how many of its requests were unfinished at most.
class PeakQueue final : public FetchQueue {
 public:
  // Owns the inner queue but not the counter, which must outlive this object.
  PeakQueue(std::unique_ptr<FetchQueue> inner, std::size_t* peak) : inner_(std::move(inner)), peak_(peak) {}
  void Start(std::string url, std::uint64_t tag) override {
    // The count is taken right after each start, since starting a request is what raises it.
    inner_->Start(std::move(url), tag);
    *peak_ = std::max(*peak_, inner_->Unfinished());
  }
  void Wait(std::chrono::milliseconds longest, std::vector<Ended>& ended) override { inner_->Wait(longest, ended); }
  std::size_t Unfinished() const override { return inner_->Unfinished(); }

 private:
  std::unique_ptr<FetchQueue> inner_;
  std::size_t* peak_;
};

// The real fetcher, its queues watched.
class WatchedFetcher final : public PageFetcher {
 public:
  WatchedFetcher(StopFlags& flags, HttpFetcherOptions options) : inner_(flags, options) {}
  std::string FetchPage(const std::string& url) override { return inner_.FetchPage(url); }
  FetchResult Fetch(const std::string& url) override { return inner_.Fetch(url); }
  int Concurrency() const override { return inner_.Concurrency(); }
  // All queues share one peak, the highest count any of them reached. They point into this
  // fetcher, so it has to outlive them.
  std::unique_ptr<FetchQueue> MakeQueue() override {
    ++queues;
    return std::make_unique<PeakQueue>(inner_.MakeQueue(), &peak);
  }
  std::size_t peak = 0;
  // Lets a test see that a call needed no queue at all, which the site's request log alone cannot
  // show.
  int queues = 0;

 private:
  HttpFetcher inner_;
};

// A fetcher that answers every address with the same bytes.
class FixedFetcher final : public PageFetcher {
 public:
  // Overrides just the two fetch methods and leaves queues and concurrency to the base class.
  explicit FixedFetcher(std::string body) : body_(std::move(body)) {}
  std::string FetchPage(const std::string&) override { return body_; }
  FetchResult Fetch(const std::string&) override {
    FetchResult result;
    // A good status leaves the body as the only thing a caller can object to.
    result.status = 200;
    result.body = body_;
    return result;
  }

 private:
  std::string body_;
};

class PosterPicturesTest : public quellix::testing::ScratchDirTest {
 protected:
  // The order matters: the site has to run before its host and port are used, and the hosts must
  // be set before the settings are loaded from them. A test that changes the profile afterwards
  // has to load the settings again.
  void StartSite(SampleSiteOptions options = {}) {
    site_ = std::make_unique<SampleSite>(options);
    ASSERT_TRUE(site_->Start());
    hosts_.SetAll(site_->HostPort());
    settings_ = LoadPictureSettings(profile_, hosts_, PathOf("config.ini"));
  }

  std::string Url(const std::string& path) const { return "http://" + site_->HostPort() + path; }
  std::string ItemPicture(std::uint64_t id) const { return Url(samplesite::MakeItem(1, id).PosterPicturePath()); }
  // Consecutive ids from the smallest one, so the picture at index i belongs to kSmallestItemId +
  // i.
  std::vector<std::string> ItemPictures(int count) const {
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i) urls.push_back(ItemPicture(samplesite::kSmallestItemId + static_cast<unsigned>(i)));
    return urls;
  }

  // The site's requests for pictures.
  std::size_t PictureRequests() const {
    const std::vector<std::string> log = site_->RequestLog();
    // Counts by the path of the pictures, so requests for other pages, such as the redirects under
    // /test/, are left out.
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [](const std::string& target) { return target.starts_with("/bao/uploaded/"); }));
  }

  std::vector<fs::path> CacheFiles() const {
    std::vector<fs::path> files;
    // Covers a cache that has not been written yet and one that is switched off: its folder path
    // is empty, and an empty path does not exist.
    if (!fs::exists(settings_.cacheFolder)) return files;
    for (const auto& entry : fs::directory_iterator(settings_.cacheFolder)) files.push_back(entry.path());
    return files;
  }

  std::unique_ptr<SampleSite> site_;
  Hosts hosts_;
  ProfileFile profile_;
  PictureSettings settings_;
  // Fetchers are made inside the tests with a reference to these flags; as a member of the fixture
  // they outlive them.
  StopFlags flags_;
};

TEST(PictureSettingsTest, HostsCacheFolderAndLimitComeFromTheSettings) {
  Hosts hosts;
  // Written in mixed case on purpose: the settings hold it in lower case, port included, and ahead
  // of the platform's own hosts.
  hosts.Set(HostKind::Image, "Pics.Example:8080");
  ProfileFile profile;
  PictureSettings settings = LoadPictureSettings(profile, hosts, "/home/u/.quellix/config.ini");
  ASSERT_FALSE(settings.hosts.empty());
  EXPECT_EQ(settings.hosts.front(), "pics.example:8080");
  for (const char* platform : {"img.alicdn.com", "gw.alicdn.com", "gd1.alicdn.com", "gd4.alicdn.com", "img.alimama.cn"})
    EXPECT_NE(std::find(settings.hosts.begin(), settings.hosts.end(), platform), settings.hosts.end()) << platform;
  EXPECT_EQ(settings.cacheFolder, fs::path("/home/u/.quellix/poster-cache"));
  EXPECT_EQ(settings.cacheLimitBytes, 200u * 1024 * 1024);

  struct Case {
    const char* value;
    std::uint64_t limit;
    bool cache;
  };
  // Megabytes are turned into bytes by the shift: 5 becomes 5242880. Zero switches the cache off,
  // which shows as an empty folder, while a negative number or a word falls back to the default of
  // 200.
  for (const Case& c :
       {Case{"5", 5u << 20, true}, Case{"0", 0, false}, Case{"-3", 200u << 20, true}, Case{"many", 200u << 20, true}}) {
    SCOPED_TRACE(c.value);
    profile.WriteString("Poster", "CacheMB", c.value);
    settings = LoadPictureSettings(profile, hosts, "/home/u/.quellix/config.ini");
    EXPECT_EQ(settings.cacheLimitBytes, c.limit);
    EXPECT_EQ(settings.cacheFolder.empty(), !c.cache);
  }
}

// Host and port are compared as a whole. Letter case does not matter and ":443" on https equals no
// port, but a longer name that merely starts with a known host is another host. An address with
// user information is refused even when its host is on the list.
TEST(PictureSettingsTest, OnlyHttpAddressesOnTheNamedHostsAreAllowed) {
  Hosts hosts;
  hosts.Set(HostKind::Image, "127.0.0.1:8765");
  const PictureSettings settings = LoadPictureSettings(ProfileFile(), hosts, "config.ini");
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8765/bao/uploaded/i1/T1.jpg", true},
      {"https://img.alicdn.com/imgextra/i1/a.jpg", true},
      {"HTTPS://IMG.ALICDN.COM:443/a.jpg", true},
      {"http://gd3.alicdn.com/a.jpg?x=1", true},
      {"http://127.0.0.1:8766/a.jpg", false},  // another port is another host
      {"http://127.0.0.1/a.jpg", false},
      {"http://img.alicdn.com.evil.example/a.jpg", false},
      {"http://user:pw@img.alicdn.com/a.jpg", false},  // user information
      {"http://evil.example@img.alicdn.com/a.jpg", false},
      {"ftp://img.alicdn.com/a.jpg", false},
      {"file:///etc/passwd", false},
      {"//img.alicdn.com/a.jpg", false},
      {"img.alicdn.com/a.jpg", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPictureAddressAllowed(c.url, settings), c.allowed) << c.url;
}

TEST_F(PosterPicturesTest, PicturesComeInTheirOrderSeveralInFlightThenFromTheCache) {
  SampleSiteOptions options;
  // Answers arrive out of order this way, so results stored in order of arrival would be caught by
  // the comparison below.
  options.delayEveryNth = 3;  // later answers overtake every third one
  options.delayMs = 80;
  StartSite(options);
  const std::vector<std::string> urls = ItemPictures(12);
  HttpFetcherOptions four;
  four.connections = 4;
  WatchedFetcher fetcher(flags_, four);
  const std::vector<Picture> first = FetchPictures(urls, settings_, fetcher);
  ASSERT_EQ(first.size(), urls.size());
  // Exactly 4: fewer would mean that connections stay idle, more that the limit is not kept.
  EXPECT_EQ(fetcher.peak, 4u) << "as many in flight as the fetcher's connections";
  for (std::size_t i = 0; i < urls.size(); ++i) {
    EXPECT_TRUE(first[i].reason.empty()) << i << Utf8FromGbk(first[i].reason);
    EXPECT_FALSE(first[i].fromCache);
    // Compared with the picture of its own id, which also proves the order. EXPECT_TRUE around ==
    // keeps a failure from printing the PNG bytes.
    EXPECT_TRUE(first[i].bytes == samplesite::PosterPicturePng(samplesite::kSmallestItemId + i)) << i;
  }
  EXPECT_EQ(PictureRequests(), urls.size());
  EXPECT_EQ(CacheFiles().size(), urls.size());

  site_->ClearRequestLog();
  const int queuesBefore = fetcher.queues;
  const std::vector<Picture> second = FetchPictures(urls, settings_, fetcher);
  EXPECT_EQ(PictureRequests(), 0u) << "every picture from the cache";
  // With everything in the cache, not even a queue is made.
  EXPECT_EQ(fetcher.queues, queuesBefore);
  for (std::size_t i = 0; i < urls.size(); ++i) {
    EXPECT_TRUE(second[i].fromCache) << i;
    EXPECT_TRUE(second[i].bytes == first[i].bytes) << i;
  }
}

TEST_F(PosterPicturesTest, TheSameAddressTwiceIsFetchedOnceAndNoCacheMeansNoFiles) {
  StartSite();
  profile_.WriteInteger("Poster", "CacheMB", 0);
  // StartSite loaded the settings before the profile was changed, so they are loaded again.
  settings_ = LoadPictureSettings(profile_, hosts_, PathOf("config.ini"));
  const std::string url = ItemPicture(samplesite::kSmallestItemId);
  HttpFetcher fetcher(flags_);
  // Both places in the result are filled, though the site sees a single request.
  const std::vector<Picture> pictures = FetchPictures({url, url}, settings_, fetcher);
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_FALSE(pictures[0].bytes.empty());
  EXPECT_TRUE(pictures[0].bytes == pictures[1].bytes);
  EXPECT_EQ(PictureRequests(), 1u);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{}) << "no cache folder";
}

TEST_F(PosterPicturesTest, ATinyLimitKeepsOnlyTheNewestPictures) {
  StartSite();
  const std::vector<std::string> urls = ItemPictures(6);
  HttpFetcher fetcher(flags_);
  // Each sample picture is a few kilobytes: a limit of two and a half of them.
  const std::uint64_t size = samplesite::PosterPicturePng(samplesite::kSmallestItemId).size();
  // Multiplied before it is divided, to keep the half. With pictures of 4000 bytes the limit would
  // be 10000: two take 8000 and fit, a third makes 12000 and pushes the oldest out.
  settings_.cacheLimitBytes = size * 5 / 2;
  // Each picture an hour older than the next, whatever the clock's tick.
  const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  std::vector<fs::path> known;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    // One picture per call, so that each round adds one new file whose time can then be set.
    ASSERT_FALSE(FetchPictures({urls[i]}, settings_, fetcher)[0].bytes.empty());
    for (const fs::path& file : CacheFiles()) {
      // Files seen in earlier rounds keep the time they were given; just the new one is dated.
      if (std::find(known.begin(), known.end(), file) != known.end()) continue;
      // The times rise by one second per picture and all lie about an hour back, so a picture that
      // has just been fetched is newer than those before it.
      fs::last_write_time(file, anHourAgo + std::chrono::seconds(i));
      known.push_back(file);
    }
  }
  std::uint64_t total = 0;
  for (const fs::path& file : CacheFiles()) total += fs::file_size(file);
  EXPECT_LE(total, settings_.cacheLimitBytes);
  EXPECT_EQ(CacheFiles().size(), 2u);

  // The newest is kept, the oldest went.
  site_->ClearRequestLog();
  // Asked before the oldest one, because fetching that again adds a file and may push another out.
  EXPECT_TRUE(FetchPictures({urls.back()}, settings_, fetcher)[0].fromCache);
  EXPECT_EQ(PictureRequests(), 0u);
  EXPECT_FALSE(FetchPictures({urls.front()}, settings_, fetcher)[0].fromCache);
  EXPECT_EQ(PictureRequests(), 1u);
}

TEST_F(PosterPicturesTest, EachPictureNotHadHasItsReasonAndTheOthersCome) {
  SampleSiteOptions options;
  options.errorStatus = 404;
  // The path of the second picture up to its id, so the fault hits that one and spares the first.
  options.faultPath = "/bao/uploaded/i3/T3" + std::to_string(samplesite::kSmallestItemId + 1);
  StartSite(options);
  const std::string good = ItemPicture(samplesite::kSmallestItemId);
  const std::string failing = ItemPicture(samplesite::kSmallestItemId + 1);
  // Same port but another loopback address: the host alone makes it a refused one.
  const std::string otherHost = "http://127.0.0.2:" + std::to_string(site_->Port()) + "/bao/uploaded/i3/T31.png";
  const std::string withUser = "http://me@" + site_->HostPort() + "/bao/uploaded/i3/T31.png";
  HttpFetcher fetcher(flags_);
  // Reasons are worded while the pictures are fetched, so the language has to be set before the
  // call.
  const MessageLanguageScope english(MessageLanguage::English);
  const std::vector<Picture> pictures = FetchPictures({failing, otherHost, "", withUser, good}, settings_, fetcher);
  ASSERT_EQ(pictures.size(), 5u);
  EXPECT_NE(pictures[0].reason.find("HTTP 404"), std::string::npos) << pictures[0].reason;
  EXPECT_NE(pictures[1].reason.find("not on an image host"), std::string::npos) << pictures[1].reason;
  EXPECT_NE(pictures[1].reason.find(otherHost), std::string::npos);
  EXPECT_NE(pictures[2].reason.find("no picture address"), std::string::npos) << pictures[2].reason;
  EXPECT_NE(pictures[3].reason.find("not on an image host"), std::string::npos) << pictures[3].reason;
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(pictures[i].bytes.empty()) << i;
  EXPECT_TRUE(pictures[4].reason.empty());
  EXPECT_FALSE(pictures[4].bytes.empty());
  // One request for the failing picture and one for the good one; a second try after the 404 would
  // make it three.
  EXPECT_EQ(PictureRequests(), 2u) << "the refused addresses are never asked for";
  EXPECT_EQ(CacheFiles().size(), 1u) << "a failure is not cached";

  // The same reasons in Chinese for the desktop program.
  const MessageLanguageScope chinese(MessageLanguage::Chinese);
  const std::vector<Picture> again = FetchPictures({otherHost}, settings_, fetcher);
  // The Chinese reason is GBK and is converted before UTF-8 text is looked for in it.
  EXPECT_NE(Utf8FromGbk(again[0].reason).find("图片服务器"), std::string::npos);
}

// A redirect is followed onto a named picture host only; one that leads off
// them is not, and its target is never asked for.
TEST_F(PosterPicturesTest, RedirectsAreFollowedOnlyOntoThePictureHosts) {
  StartSite();
  const std::string good = ItemPicture(samplesite::kSmallestItemId);
  const std::string offHost = "http://127.0.0.2:" + std::to_string(site_->Port()) + "/bao/uploaded/i3/T31.png";
  const std::string moved = Url("/test/redirect-to?url=" + good);
  const std::string away = Url("/test/redirect-to?url=" + offHost);
  HttpFetcherOptions options;
  // The fetcher itself is to follow no redirect, which leaves the step to the new address, and the
  // check of its host, to FetchPictures.
  options.maxRedirects = 0;
  HttpFetcher fetcher(flags_, options);
  const MessageLanguageScope english(MessageLanguage::English);
  const std::vector<Picture> pictures = FetchPictures({moved, away}, settings_, fetcher);
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_TRUE(pictures[0].reason.empty()) << pictures[0].reason;
  // The redirected address must give the same bytes as the picture asked for directly.
  EXPECT_EQ(pictures[0].bytes, FetchPictures({good}, settings_, fetcher)[0].bytes);
  EXPECT_TRUE(pictures[1].bytes.empty());
  EXPECT_NE(pictures[1].reason.find("leads off the image hosts"), std::string::npos) << pictures[1].reason;
  // The reason names the target, not just the address that was asked for.
  EXPECT_NE(pictures[1].reason.find(offHost), std::string::npos);
  const std::vector<std::string> log = site_->RequestLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "/bao/uploaded/i3/T31.png"), 0) << "the other host is never asked";
}

TEST_F(PosterPicturesTest, APictureOver20MiBIsNotUsedNorKept) {
  StartSite();
  // 20 MiB is 20971520 bytes; this body is one byte longer. The fetcher never asks the site, which
  // runs just so that the address is on an allowed host.
  FixedFetcher fetcher(std::string((std::size_t{20} << 20) + 1, 'x'));
  const MessageLanguageScope english(MessageLanguage::English);
  const std::vector<Picture> pictures = FetchPictures({ItemPicture(samplesite::kSmallestItemId)}, settings_, fetcher);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_TRUE(pictures[0].bytes.empty());
  EXPECT_NE(pictures[0].reason.find("20 MiB"), std::string::npos) << pictures[0].reason;
  EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(PosterPicturesTest, AStopLeavesTheRestUnfetched) {
  StartSite();
  HttpFetcher fetcher(flags_);
  // Set before the call, so no picture may be started. The result still has one entry per address,
  // each with a reason, and callers can go on matching the two by index.
  const std::atomic<bool> stop{true};
  const std::vector<Picture> pictures = FetchPictures(ItemPictures(3), settings_, fetcher, &stop);
  ASSERT_EQ(pictures.size(), 3u);
  for (const Picture& picture : pictures) {
    EXPECT_TRUE(picture.bytes.empty());
    EXPECT_FALSE(picture.reason.empty());
  }
  EXPECT_EQ(PictureRequests(), 0u);
}

}  // namespace
}  // namespace quellix::poster
