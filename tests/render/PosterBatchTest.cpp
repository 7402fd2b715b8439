// Posters for many items over the sample site: one file per item named after
// its id, each QR code read back as its link, and each poster that cannot be
// made named with its reason while the others are written.

#include "render/PosterBatch.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/fetch/HttpFetcher.h"
#include "core/platform/Utf8Path.h"
#include "core/settings/Hosts.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "core/text/ProfileFile.h"
#include "samplesite/SampleData.h"
#include "samplesite/SampleSite.h"
#include "support/QrCodes.h"
#include "support/RenderEnvironment.h"
#include "support/ScratchFolder.h"

namespace quellix::render {
namespace {

namespace fs = std::filesystem;
using poster::PosterContent;
using samplesite::SampleSite;

// Gives a null image when the file is missing or cannot be decoded; a caller that needs a picture
// checks for that.
QImage Read(const fs::path& file) {
  return QImage(QString::fromStdString(platform::Utf8Text(file)));
}

bool AnyHas(const std::vector<std::string>& notes, const std::string& part) {
  return std::any_of(notes.begin(), notes.end(),
                     [&part](const std::string& note) { return note.find(part) != std::string::npos; });
}

// Gives each test a running sample site, an empty batch setup pointing at it and a folder for the
// posters. A test changes setup_ before it calls MakePosters and makes its own fetcher.
class PosterBatchTest : public quellix::testing::ScratchDirTest {
 protected:
  void SetUp() override {
    // The base class goes first, since dir_ is used below.
    ScratchDirTest::SetUp();
    // The site must be up before its host and port go into the hosts and the links. A failed
    // assertion here keeps the test body from running.
    ASSERT_TRUE(site_.Start());
    Hosts hosts;
    // Every host setting leads to the sample site, so that its pictures count as being on an image
    // host; an address elsewhere is refused.
    hosts.SetAll(site_.HostPort());
    setup_.layout = poster::BuiltInLayouts().front();
    // The folder is only named here. The tests that find posters in it rely on MakePosters to make
    // it.
    setup_.folder = dir_ / "posters";
    setup_.pictures = poster::LoadPictureSettings(ProfileFile(), hosts, PathOf("config.ini"));
  }

  std::string Url(const std::string& path) const { return "http://" + site_.HostPort() + path; }

  // An item without a coupon. Its title, link and picture address are all derived from the id, so
  // a poster that got another item's data shows up when its QR code is read.
  PosterContent Content(std::uint64_t id) const {
    PosterContent c;
    c.itemId = std::to_string(id);
    c.title = "纯棉四件套 " + c.itemId;
    c.price = "39.00";
    c.link = "https://s.click.taobao.com/t?e=" + c.itemId;
    c.pictureUrl = Url(samplesite::MakeItem(1, id).PosterPicturePath());
    return c;
  }

  // Counts the requests under the path of the item pictures, since the site was started or its log
  // last cleared. Tests use it to tell a fetched picture from a cached one.
  std::size_t PictureRequests() const {
    const std::vector<std::string> log = site_.RequestLog();
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [](const std::string& target) { return target.starts_with("/bao/uploaded/"); }));
  }

  SampleSite site_;
  // A member, so it outlives the HttpFetcher that each test builds from it as a local.
  StopFlags flags_;
  PosterBatchSetup setup_;
};

TEST_F(PosterBatchTest, EveryItemGetsItsFileAndItsQrCodeReadsAsItsLink) {
  std::vector<PosterContent> contents;
  for (std::uint64_t i = 0; i < 40; ++i) contents.push_back(Content(samplesite::kSmallestItemId + i));
  // One item among the forty has a coupon and a link of another form, so both kinds of content go
  // through the same batch.
  contents[3].couponAmount = "5";
  contents[3].couponText = "满39元减5元";
  contents[3].finalPrice = "34.00";
  contents[3].link = "https://uland.taobao.com/coupon/edetail?e=coupon3";
  HttpFetcher fetcher(flags_);
  std::vector<int> progress;
  // The callback fills a plain vector without a lock, so the test relies on MakePosters not
  // running it on two threads at once.
  const PosterBatchResult result = MakePosters(contents, setup_, fetcher, [&progress](int done, int total) {
    EXPECT_EQ(total, 40);
    progress.push_back(done);
  });
  EXPECT_TRUE(result.folderError.empty());
  EXPECT_EQ(result.written, 40);
  ASSERT_EQ(result.posters.size(), contents.size());
  // One call for each poster, and the last one reports the full count.
  EXPECT_EQ(progress.size(), 40u);
  EXPECT_EQ(progress.back(), 40);
  for (std::size_t i = 0; i < contents.size(); ++i) {
    // The results stand in the order of the contents, whatever order the posters were finished in,
    // so index i is the same item in both.
    const PosterFile& poster = result.posters[i];
    SCOPED_TRACE(poster.itemId);
    EXPECT_EQ(poster.itemId, contents[i].itemId);
    EXPECT_TRUE(poster.error.empty()) << Utf8FromGbk(poster.error);
    // The type was left at its default, which gives PNG files.
    EXPECT_EQ(poster.file, setup_.folder / (contents[i].itemId + ".png"));
    const QImage image = Read(poster.file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(setup_.layout.width, setup_.layout.height));
    // The whole list is compared, so a second code on the poster would fail as well as a wrong
    // link.
    EXPECT_EQ(quellix::testing::ReadQrCodes(image), std::vector<std::string>{contents[i].link});
  }
  EXPECT_EQ(PictureRequests(), 40u);
  // Nothing else in the folder: no probe, no temporary file.
  EXPECT_EQ(quellix::testing::NamesIn(setup_.folder).size(), 40u);

  // Again: the pictures come from the cache, the files are replaced.
  site_.ClearRequestLog();
  // The same fetcher and folder as before, with the log cleared in between, so the count below
  // belongs to this run alone.
  EXPECT_EQ(MakePosters(contents, setup_, fetcher).written, 40);
  EXPECT_EQ(PictureRequests(), 0u);
}

TEST_F(PosterBatchTest, JpegPostersAreWrittenAsJpg) {
  setup_.type = PosterFileType::Jpeg;
  // The last built-in layout, where the other tests keep the first one from SetUp.
  setup_.layout = poster::BuiltInLayouts().back();
  HttpFetcher fetcher(flags_);
  const PosterBatchResult result = MakePosters({Content(samplesite::kSmallestItemId)}, setup_, fetcher);
  ASSERT_EQ(result.written, 1);
  const fs::path file = result.posters[0].file;
  EXPECT_EQ(file.extension(), ".jpg");
  // The extension alone would not show the format; a JPEG file starts with these three bytes.
  EXPECT_EQ(quellix::testing::ReadAll(file).substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(quellix::testing::ReadQrCodes(Read(file)),
            std::vector<std::string>{"https://s.click.taobao.com/t?e=" + result.posters[0].itemId});
}

// Each fault names its reason (or its note) for its own poster; the others
// are written.
TEST_F(PosterBatchTest, EachBadInputHasItsReasonAndTheOthersAreWritten) {
  // Messages come in the language in force while MakePosters runs, so the scope has to stay alive
  // until then. In English the expected words are plain ASCII and need no conversion from GBK.
  const MessageLanguageScope english(MessageLanguage::English);
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas that capture nothing, so the site's address is
    // handed in as an argument.
    void (*change)(PosterContent& content, const std::string& site);
    bool written;
    const char* told;  // in the error when not written, else in a note
  };
  // A bad link or id leaves the item without a poster and gives an error. A bad picture costs only
  // the picture: the poster is written and carries a note. Six of the ten rows are written.
  const Case cases[] = {
      {"fine", [](PosterContent&, const std::string&) {}, true, nullptr},
      {"a link too long for a QR code", [](PosterContent& c, const std::string&) { c.link.append(4000, 'x'); }, false,
       "QR"},
      {"an id that would leave the folder", [](PosterContent& c, const std::string&) { c.itemId = "../../evil"; },
       false, "letters, digits"},
      {"an id with a blank", [](PosterContent& c, const std::string&) { c.itemId = "52 1"; }, false, "letters, digits"},
      {"no id", [](PosterContent& c, const std::string&) { c.itemId.clear(); }, false, "no id"},
      {"a broken picture",
       [](PosterContent& c, const std::string& site) { c.pictureUrl = site + "/bao/uploaded/broken.png"; }, true,
       "placeholder"},
      {"a picture of 20000 x 20000 pixels",
       [](PosterContent& c, const std::string& site) { c.pictureUrl = site + "/bao/uploaded/huge.png"; }, true,
       "20000"},
      {"a picture on another host",
       [](PosterContent& c, const std::string&) { c.pictureUrl = "http://pictures.example/a.png"; }, true,
       "not on an image host"},
      {"no picture", [](PosterContent& c, const std::string&) { c.pictureUrl.clear(); }, true, "placeholder"},
      {"a missing picture",
       [](PosterContent& c, const std::string& site) { c.pictureUrl = site + "/bao/uploaded/i3/T3none.png"; }, true,
       "HTTP 404"},
  };
  std::vector<PosterContent> contents;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each row starts from a good item with its own id and is then changed in one respect, so an
    // error or a note can come only from that change.
    contents.push_back(Content(samplesite::kSmallestItemId + i));
    cases[i].change(contents.back(), "http://" + site_.HostPort());
  }
  HttpFetcher fetcher(flags_);
  const PosterBatchResult result = MakePosters(contents, setup_, fetcher);
  ASSERT_EQ(result.posters.size(), contents.size());
  int written = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const PosterFile& poster = result.posters[i];
    SCOPED_TRACE(c.name);
    // File and error exclude each other: a written poster has a file and no error, an unmade one
    // an error and no file.
    EXPECT_EQ(!poster.file.empty(), c.written) << poster.error;
    EXPECT_EQ(poster.error.empty(), c.written) << poster.error;
    written += c.written ? 1 : 0;
    if (c.written) {
      EXPECT_TRUE(fs::exists(poster.file));
      // A poster without its picture still has to lead to the item's link.
      EXPECT_EQ(quellix::testing::ReadQrCodes(Read(poster.file)), std::vector<std::string>{contents[i].link});
    }
    // The untouched row must have no note at all, which shows that the notes in other rows come
    // from their faults.
    if (c.told == nullptr) {
      EXPECT_TRUE(poster.notes.empty());
    } else if (c.written) {
      EXPECT_TRUE(AnyHas(poster.notes, c.told)) << (poster.notes.empty() ? "" : poster.notes.front());
    } else {
      EXPECT_NE(poster.error.find(c.told), std::string::npos) << poster.error;
    }
  }
  EXPECT_EQ(result.written, written);
  // Unmade posters leave nothing behind, not even an empty file.
  EXPECT_EQ(quellix::testing::NamesIn(setup_.folder).size(), static_cast<std::size_t>(written));
  // From dir_/posters, the id ../../evil would end up as evil.png beside dir_; the place one level
  // lower is checked too.
  EXPECT_FALSE(fs::exists(dir_ / "evil.png"));
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "evil.png"));
  // The picture on the other host must not be asked for at the sample site either, under its own
  // file name.
  for (const std::string& target : site_.RequestLog()) EXPECT_EQ(target.find("a.png"), std::string::npos);
}

TEST_F(PosterBatchTest, AFolderThatCannotBeMadeOrWrittenWritesNothing) {
  quellix::testing::WriteAll(dir_ / "a-file", "in the way");
  const MessageLanguageScope english(MessageLanguage::English);
  // Two ways to fail: a file stands where the folder should be, or the folder would lie below a
  // file. Neither can become a directory, whatever rights the user running the test has.
  for (const fs::path& folder : {dir_ / "a-file", dir_ / "a-file" / "below"}) {
    SCOPED_TRACE(folder.string());
    setup_.folder = folder;
    HttpFetcher fetcher(flags_);
    const PosterBatchResult result = MakePosters({Content(samplesite::kSmallestItemId)}, setup_, fetcher);
    EXPECT_NE(result.folderError.find("cannot be made"), std::string::npos) << result.folderError;
    EXPECT_EQ(result.written, 0);
    // Even when the folder fails, each content keeps its entry with an error, so callers can still
    // match results to items by index.
    ASSERT_EQ(result.posters.size(), 1u);
    EXPECT_FALSE(result.posters[0].error.empty());
    EXPECT_TRUE(result.posters[0].file.empty());
  }
  // No picture was fetched in either round, so the folder has to be settled before the downloads
  // begin.
  EXPECT_EQ(PictureRequests(), 0u);
  // The file in the way is left with its old content.
  EXPECT_EQ(quellix::testing::ReadAll(dir_ / "a-file"), "in the way");
}

// A poster whose file cannot be written (a folder stands in its place) is
// told with the file's name; the others are written.
TEST_F(PosterBatchTest, AFileThatCannotBeWrittenIsToldForItsPosterAlone) {
  const std::vector<PosterContent> contents = {Content(samplesite::kSmallestItemId),
                                               Content(samplesite::kSmallestItemId + 1)};
  // A directory under the final name makes the write fail even for a user whom file permissions do
  // not hold back. The call makes the poster folder along the way.
  fs::create_directories(setup_.folder / (contents[0].itemId + ".png"));
  HttpFetcher fetcher(flags_);
  const MessageLanguageScope english(MessageLanguage::English);
  const PosterBatchResult result = MakePosters(contents, setup_, fetcher);
  EXPECT_EQ(result.written, 1);
  EXPECT_TRUE(result.posters[0].file.empty());
  EXPECT_NE(result.posters[0].error.find("cannot be written"), std::string::npos) << result.posters[0].error;
  EXPECT_NE(result.posters[0].error.find(contents[0].itemId + ".png"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(setup_.folder / (contents[0].itemId + ".png")));
  EXPECT_TRUE(fs::is_regular_file(result.posters[1].file));
  // The two names are the directory standing in the way and the second poster.
  EXPECT_EQ(quellix::testing::NamesIn(setup_.folder).size(), 2u) << "no temporary file left";
}

// One poster at a time (one connection): a stop after the second poster
// leaves at most the one in the making written, and the rest unmade.
TEST_F(PosterBatchTest, AStopLeavesTheRestUnmade) {
  std::vector<PosterContent> contents;
  for (std::uint64_t i = 0; i < 6; ++i) contents.push_back(Content(samplesite::kSmallestItemId + i));
  // Atomic, because the callback sets it while MakePosters may be reading it on another thread.
  std::atomic<bool> stop{false};
  HttpFetcherOptions one;
  one.connections = 1;
  HttpFetcher fetcher(flags_, one);
  const MessageLanguageScope english(MessageLanguage::English);
  const PosterBatchResult result = MakePosters(
      contents, setup_, fetcher,
      [&stop](int done, int) {
        if (done == 2) stop = true;
      },
      &stop);
  // Two posters are done when the flag is set, and a third may already be in the making, hence two
  // or three.
  EXPECT_GE(result.written, 2);
  EXPECT_LE(result.written, 3);
  // With a single connection the posters are made in order, so those from index written on are the
  // unmade ones: with three written, the entries 3, 4 and 5 must tell that they were stopped.
  for (std::size_t i = static_cast<std::size_t>(result.written); i < contents.size(); ++i) {
    EXPECT_TRUE(result.posters[i].file.empty()) << i;
    EXPECT_NE(result.posters[i].error.find("stopped"), std::string::npos) << result.posters[i].error;
  }
}

}  // namespace
}  // namespace quellix::render
