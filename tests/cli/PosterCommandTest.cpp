// quellix-cli's posters against the sample site, run as a program: one
// picture per row of a collection or per converted item, each QR code read
// back with zbar as exactly the row's link, and each bad input told for its
// own poster while the others are written.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>
#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "core/history/HistoryRecorder.h"
#include "core/history/HistoryStore.h"
#include "core/history/PackedRow.h"
#include "core/text/ProfileFile.h"
#include "samplesite/SampleConvert.h"
#include "samplesite/SampleData.h"
#include "samplesite/SampleSite.h"
#include "support/QrCodes.h"
#include "support/RenderEnvironment.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using samplesite::Catalogue;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;
using testing::CliOutcome;
using testing::CountOf;
using testing::RunCli;
using testing::ScratchFolder;

// The default size of the sample catalogue. The tests that expect a poster for every item count
// against it, so it is also the number of rows a full collection has to export.
constexpr int kItems = 12;

// ExportedRows fills this with a brace list, so the order of the members matters.
struct Row {
  // Doubles as the poster's file name without its extension.
  std::string id;
  std::string link;  // what the row's QR code holds
  // True when link was taken from coupon_url and not from click_url.
  bool coupon = false;
};

// There is no SetUp: the tests need sites with different options, so each calls StartSite first.
// Until then site_ and catalogue_ are null, and Collect and PictureRequests may not be used.
class PosterCommandTest : public ::testing::Test {
 protected:
  // May be called again within a test, as the table of bad inputs does: the site is replaced while
  // the scratch folder and its files stay.
  void StartSite(SampleSiteOptions options = {}, int items = kItems) {
    ASSERT_FALSE(dir_.Path().empty());
    // The separate parameter wins over whatever item count the options carried.
    options.items = items;
    // The new site is constructed before the assignment destroys the old one, and it is started
    // only after that.
    site_ = std::make_unique<SampleSite>(options);
    ASSERT_TRUE(site_->Start(0));
    // Built from the site's own seed and item count, so tests can look up ids and prices without
    // asking the site.
    catalogue_ = std::make_unique<Catalogue>(options.seed, options.items);
    // A second call in the same test finds the templates already there.
    if (!fs::exists(dir_ / "template")) testing::ShareTemplates(dir_.Path());
    // This resets config.ini, so a test that wants settings of its own has to call WriteConfig
    // after StartSite.
    WriteConfig("");
    std::ofstream(dir_ / "secret.txt", std::ios::binary) << samplesite::kDemoAppSecret << "\n";
    fs::permissions(dir_ / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
  }

  // Rewrites the whole file each time. The extra text follows the app_key line, so it has to open
  // with its own section header or its keys would land in [OpenPlatform].
  void WriteConfig(const std::string& more) {
    std::ofstream(dir_ / "config.ini", std::ios::binary) << "[OpenPlatform]\r\napp_key=12345678\r\n" << more;
  }

  // Puts the fixed part in front of the caller's arguments. Each run so gets a JSON Lines export
  // next to the poster export the caller adds, and ExportedRows takes from it what the posters
  // ought to show. Options that must stand before the command word cannot be passed this way.
  CliOutcome Collect(std::vector<std::string> args) {
    args.insert(args.begin(), {"--all-hosts", site_->HostPort(), "collect", "--set", "m_pid=mm_1_2_3", "--export",
                               "jsonl:" + (dir_ / "rows.jsonl")});
    return RunCli(dir_.Path(), args);
  }

  // The rows the run exported beside its posters: the coupon link when the
  // row has one, else the promotion link.
  std::vector<Row> ExportedRows() const {
    std::vector<Row> rows;
    // A missing file yields no rows instead of an error, so callers check the number of rows
    // before they trust a loop over them.
    std::ifstream in(dir_ / "rows.jsonl", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      const nlohmann::json row = nlohmann::json::parse(line);
      const std::string page = row.at("detail_url");
      // Empty cells are null.
      const auto text = [&row](const char* key) {
        // Asking for contains first is necessary: on a const object, operator[] with an absent key
        // is undefined behaviour. Null cells and absent columns both come out as an empty string.
        return row.contains(key) && row[key].is_string() ? row[key].get<std::string>() : std::string();
      };
      const std::string coupon = text("coupon_url");
      const std::string promotion = text("click_url");
      // The id is everything after the first "id=", so ".../item.htm?id=91000000002" gives
      // "91000000002". This works as long as id is the last parameter of the address.
      rows.push_back({page.substr(page.find("id=") + 3), coupon.empty() ? promotion : coupon, !coupon.empty()});
    }
    return rows;
  }

  // Returns every code found in the picture. Comparing the result with a list of one link
  // therefore checks both the content and that there is exactly one code.
  static std::vector<std::string> QrCodesOf(const fs::path& file) {
    return testing::ReadQrCodes(QImage(QString::fromStdString(file.string())));
  }

  std::size_t PictureRequests() const {
    std::size_t n = 0;
    // starts_with adds 0 or 1 for each logged request, so a picture fetched twice counts twice.
    for (const std::string& target : site_->RequestLog()) n += target.starts_with("/bao/uploaded/");
    return n;
  }

  std::string FirstId() const { return std::to_string(catalogue_->Items().front().id); }

  ScratchFolder dir_;
  std::unique_ptr<SampleSite> site_;
  std::unique_ptr<Catalogue> catalogue_;
};

TEST_F(PosterCommandTest, EveryRowGetsAPosterWhoseQrCodeIsItsLink) {
  StartSite();
  const std::string folder = dir_ / "posters";
  const CliOutcome outcome = Collect({"--export", "poster:" + folder});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<Row> rows = ExportedRows();
  // Without this, an empty export would let the loop below pass without looking at a single
  // poster.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kItems));
  for (const Row& row : rows) {
    const fs::path file = fs::path(folder) / (row.id + ".png");
    SCOPED_TRACE(file.string());
    // The trailing newline ties the count to this exact path; a second line for the same poster
    // fails as well.
    EXPECT_EQ(CountOf(outcome.out, "written: " + file.string() + "\n"), 1);
    const QImage image(QString::fromStdString(file.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(750, 1334)) << "tall by default";
    EXPECT_EQ(testing::ReadQrCodes(image), std::vector<std::string>{row.link});
  }
  EXPECT_EQ(testing::NamesIn(folder).size(), rows.size());
  // With 12 rows there must be exactly 12 picture requests: one per poster, none repeated.
  EXPECT_EQ(PictureRequests(), rows.size());
  EXPECT_EQ(outcome.err.find("warning"), std::string::npos) << outcome.err;
}

// The gateway gives some items without a promotion link (items of no
// promotion): they are told and left out, and the run still succeeds.
TEST_F(PosterCommandTest, RowsWithoutAPromotionLinkAreToldAndLeftOut) {
  // Runs with 40 items in place of the usual 12, because the test needs at least one without a
  // promotion link.
  StartSite({}, 40);
  const std::string folder = dir_ / "posters";
  const CliOutcome outcome = Collect({"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--set",
                                      "m_pagesize=1", "--export", "poster:" + folder});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  int unlinked = 0;
  const std::vector<Row> rows = ExportedRows();
  for (const Row& row : rows) {
    const fs::path file = fs::path(folder) / (row.id + ".png");
    if (row.link.empty()) {
      ++unlinked;
      EXPECT_FALSE(fs::exists(file));
      EXPECT_EQ(CountOf(outcome.err, row.id + " has no promotion link, so it gets no poster."), 1) << outcome.err;
    } else {
      EXPECT_EQ(QrCodesOf(file), std::vector<std::string>{row.link}) << row.id;
    }
  }
  // Guards the test itself: if every row had a link, the first branch above would never have been
  // checked.
  EXPECT_GT(unlinked, 0) << "the sample gives items without a promotion link";
  // Catches stray files too: with 3 of 40 rows unlinked, exactly 37 posters may exist.
  EXPECT_EQ(testing::NamesIn(folder).size(), rows.size() - static_cast<std::size_t>(unlinked));
}

TEST_F(PosterCommandTest, RowsWithACouponShowTheCouponLinkInTheirLayoutAndFileType) {
  StartSite();
  // Has to follow StartSite, which writes config.ini without a [Poster] section.
  WriteConfig("[Poster]\r\nFileType=jpeg\r\n");
  const std::string folder = dir_ / "api";
  // The ":square" after the folder picks the layout for this export. Among the settings,
  // coupon_url=1 matters to the test as well, since ExportedRows recognises a coupon by that
  // column.
  const CliOutcome outcome =
      Collect({"--source", "api", "--app-secret-file", dir_ / "secret.txt", "--set", "coupon=1", "--set",
               "coupon_url=1", "--set", "final_price=1", "--export", "poster:" + folder + ":square"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<Row> rows = ExportedRows();
  ASSERT_FALSE(rows.empty());
  int coupons = 0;
  for (const Row& row : rows) {
    // The setting is spelled jpeg, but the files end in .jpg.
    const fs::path file = fs::path(folder) / (row.id + ".jpg");
    SCOPED_TRACE(file.string());
    coupons += row.coupon ? 1 : 0;
    const QImage image(QString::fromStdString(file.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1080, 1080));
    EXPECT_EQ(testing::ReadQrCodes(image), std::vector<std::string>{row.link});
  }
  EXPECT_GT(coupons, 0) << "the sample has items with a coupon";
  // Shows that the layout suffix was split off and not made part of the folder's name.
  EXPECT_FALSE(fs::exists(dir_ / "api:square"));
}

// One poster per converted item: the QR code holds the link that replaced
// the material in the text, the picture is the one item.info.upgrade.get names.
TEST_F(PosterCommandTest, ConvertDrawsOnePosterPerConvertedItem) {
  StartSite();
  const samplesite::SampleItem* coupon = nullptr;
  const samplesite::SampleItem* plain = nullptr;
  for (const samplesite::SampleItem& item : catalogue_->Items()) {
    // Such items get no promotion link, so neither of the two picks may be one.
    if (item.codePlaceholder) continue;
    // A coupon counts only from a price of 200 cents up: an item with cashCoupon set and a price
    // of 150 is taken as a plain one. The distinction decides which form of link is expected
    // below.
    const bool hasCoupon = item.cashCoupon && item.priceCents >= 200;
    if (hasCoupon && !coupon) coupon = &item;
    if (!hasCoupon && !plain) plain = &item;
  }
  ASSERT_TRUE(coupon && plain);
  const auto page = [](const samplesite::SampleItem* item) {
    return "https://item.taobao.com/item.htm?id=" + std::to_string(item->id);
  };
  // The coupon item appears twice to show that a repeated item is replaced in both places but
  // drawn once. The token at the end is material that is not an item.
  const std::string text = page(coupon) + " " + page(plain) + " " + page(coupon) + " ￥ShopAbc123￥\n";
  const std::string folder = dir_ / "converted";
  const CliOutcome outcome = RunCli(dir_.Path(),
                                    {"--all-hosts", site_->HostPort(), "convert", "--set", "m_pid=mm_1_2_3",
                                     "--app-secret-file", dir_ / "secret.txt", "--poster", folder + ":wide"},
                                    &text);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The expected links are put together here from the item ids, with q in the path for the coupon
  // item and c for the plain one, so the test does not depend on the output it is checking.
  const std::string couponLink = "https://s.click.taobao.com/q" + samplesite::Base62(coupon->id) + "a3";
  const std::string plainLink = "https://s.click.taobao.com/c" + samplesite::Base62(plain->id) + "a3";
  // rfind with position 0 tests for a prefix. What becomes of the token after the three links is
  // left open.
  EXPECT_EQ(outcome.out.rfind(couponLink + " " + plainLink + " " + couponLink + " ", 0), 0u) << outcome.out;
  EXPECT_NE(outcome.err.find("is not an item and gets no poster"), std::string::npos) << outcome.err;

  // The names of the files are not assumed: the codes of all posters are gathered and compared as
  // sorted lists. A second poster for the repeated item would add a third link and fail the
  // comparison.
  std::vector<std::string> links;
  for (const std::string& name : testing::NamesIn(folder)) {
    const QImage image(QString::fromStdString((fs::path(folder) / name).string()));
    EXPECT_EQ(image.size(), QSize(1200, 628)) << name;
    for (const std::string& link : testing::ReadQrCodes(image)) links.push_back(link);
  }
  std::sort(links.begin(), links.end());
  std::vector<std::string> expected = {couponLink, plainLink};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(links, expected) << "one poster per item, the same item once";
  std::size_t posterPictures = 0;
  for (const std::string& target : site_->RequestLog()) posterPictures += target.starts_with("/bao/uploaded/i3/T3");
  // Two requests for three item links: the picture of the repeated item is fetched once.
  EXPECT_EQ(posterPictures, 2u);
}

// Each bad input is told for its poster (or the folder), the other posters
// are written, and the exit status says whether every poster was.
TEST_F(PosterCommandTest, EachBadInputIsToldAndTheOthersAreWritten) {
  // The site function changes the options before the site is started; the args function runs
  // afterwards and may also prepare the disk. written is the number of posters that must exist in
  // the end, and told a part of the expected message.
  struct Case {
    const char* name;
    std::function<void(SampleSiteOptions&, const std::string& firstId)> site;
    std::function<std::vector<std::string>(const std::string& folder, PosterCommandTest& test)> args;
    int status;
    int written;
    const char* told;  // on standard error
  };
  // For the cases whose trouble lies in the site's options and not in the command line.
  const auto plain = [](const std::string& folder, PosterCommandTest&) {
    return std::vector<std::string>{"--export", "poster:" + folder};
  };
  const Case cases[] = {
      {"a file where the folder should be", [](SampleSiteOptions&, const std::string&) {},
       [](const std::string& folder, PosterCommandTest&) {
         // A regular file now has the name of the parent, so the folder below it cannot be
         // created. The stream closes with the statement, before the command runs.
         std::ofstream(folder) << "in the way";
         return std::vector<std::string>{"--export", "poster:" + folder + "/below"};
       },
       3, 0, "the folder for the posters cannot be made"},
      {"pictures on a host the settings do not name", [](SampleSiteOptions&, const std::string&) {},
       [](const std::string& folder, PosterCommandTest&) {
         // Moves only the image host, while the sample's pictures stay where the site serves them.
         // The posters are still written and the status stays 0. --host has to come first in the
         // list, because the loop below looks for it only there.
         return std::vector<std::string>{"--host", "image=127.0.0.2:1", "--export", "poster:" + folder};
       },
       0, kItems, "is not on an image host of the settings and was not fetched"},
      {"a broken picture",
       [](SampleSiteOptions& o, const std::string& firstId) {
         // Only the first item's picture is spoiled. The poster is still made, so all 12 are
         // expected with status 0.
         o.faultPath = "/bao/uploaded/i1/T1" + firstId;
         o.garbage = true;
       },
       plain, 0, kItems, "a placeholder was drawn"},
      {"a link too long for a QR code",
       [](SampleSiteOptions& o, const std::string& firstId) { o.longLinkItem = std::stoull(firstId); }, plain, 3,
       kItems - 1, "No poster was made for "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleSiteOptions options;
    // The id is needed before the site exists, because the options that refer to it are handed to
    // the site's constructor. It is the right one because the seed and item count are those
    // StartSite will use.
    const std::string firstId = std::to_string(Catalogue(options.seed, kItems).Items().front().id);
    c.site(options, firstId);
    StartSite(options);
    // The case's index in the table gives each its own folder, posters-0, posters-1 and so on, so
    // posters of an earlier case are not counted.
    const std::string folder = dir_ / ("posters-" + std::to_string(&c - cases));
    std::vector<std::string> args = c.args(folder, *this);
    // --host goes before the command word.
    std::vector<std::string> global;
    if (args.front() == "--host") {
      global = {args[0], args[1]};
      args.erase(args.begin(), args.begin() + 2);
    }
    // The command line is built from back to front. For the second case it ends up as --all-hosts,
    // --host image=..., collect with its settings, the JSON Lines export and last the poster
    // export.
    args.insert(args.begin(), {"collect", "--set", "m_pid=mm_1_2_3", "--export", "jsonl:" + (dir_ / "rows.jsonl")});
    args.insert(args.begin(), global.begin(), global.end());
    args.insert(args.begin(), {"--all-hosts", site_->HostPort()});
    const CliOutcome outcome = RunCli(dir_.Path(), args);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.told), std::string::npos) << outcome.err;
    EXPECT_EQ(ExportedRows().size(), static_cast<std::size_t>(kItems)) << "the other export is written";
    // In the first case this path is a file and not a folder, which counts as no posters.
    const std::size_t files = fs::is_directory(folder) ? testing::NamesIn(folder).size() : 0;
    EXPECT_EQ(files, static_cast<std::size_t>(c.written));
    EXPECT_EQ(CountOf(outcome.out, "written: " + folder), c.written);
    if (c.written > 0) {
      // Every poster written still holds its row's link.
      for (const Row& row : ExportedRows()) {
        const fs::path file = fs::path(folder) / (row.id + ".png");
        // Reached only in the case with one poster fewer than rows: the missing one must belong to
        // the first item, and its message must name that item.
        if (!fs::exists(file)) {
          EXPECT_EQ(row.id, firstId);
          EXPECT_NE(outcome.err.find("No poster was made for " + row.id + ": "), std::string::npos);
          continue;
        }
        EXPECT_EQ(QrCodesOf(file), std::vector<std::string>{row.link}) << row.id;
      }
    }
  }
}

// --rows ticked: the posters are of the rows the other exports write, the
// ticked rows a resumed run carried and every row it added.
TEST_F(PosterCommandTest, RowsTickedGivesPostersOfTheTickedRowsOnly) {
  StartSite();
  {
    // The braces close the store before the command, a process of its own, opens the same
    // history.sqlite.
    ProfileFile profile;
    profile.WriteString("Condition", "m_pid", "mm_1_2_3");
    HistoryStore store(dir_ / "history.sqlite");
    const long long run = store.BeginRun(RunConditionsOf(profile), 2, HistoryStore::NowSeconds());
    std::vector<std::string> packed;
    for (int i = 0; i < 4; ++i) {
      ItemRow row;
      row.cells[ItemField::Title] = "carried-" + std::to_string(i);
      // The digit is appended to 9100000000, giving the ids 91000000000 to 91000000003 that the
      // file names below refer to.
      row.cells[ItemField::ItemUrl] = "http://" + site_->HostPort() + "/item.htm?id=9100000000" + std::to_string(i);
      row.cells[ItemField::PromotionLink] = "https://s.click.taobao.com/t?e=carried" + std::to_string(i);
      packed.push_back(PackRow(row));
    }
    // Records page 1 with the four rows. Nothing here marks the run as finished, which leaves
    // --resume something to continue.
    store.PageFinished(run, 1, packed, {}, HistoryStore::NowSeconds());
    // Counting from 0, unticks the second and fourth rows. The two not named stay ticked, as the
    // checks at the end show.
    ASSERT_TRUE(store.SetRunTicks(run, {{1, false}, {3, false}}));
  }
  const std::string folder = dir_ / "ticked";
  // Called directly, since Collect would add a --set m_pid to the resumed run.
  const CliOutcome outcome =
      RunCli(dir_.Path(), {"--all-hosts", site_->HostPort(), "collect", "--resume", "--rows", "ticked", "--export",
                           "jsonl:" + (dir_ / "rows.jsonl"), "--export", "poster:" + folder});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<Row> rows = ExportedRows();
  std::vector<std::string> ids;
  for (const Row& row : rows) ids.push_back(row.id + ".png");
  // The comparison goes name by name, so the expected names are put in sorted order first.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(testing::NamesIn(folder), ids);
  EXPECT_TRUE(fs::exists(fs::path(folder) / "91000000000.png"));
  EXPECT_FALSE(fs::exists(fs::path(folder) / "91000000001.png")) << "not ticked";
  EXPECT_TRUE(fs::exists(fs::path(folder) / "91000000002.png"));
  EXPECT_FALSE(fs::exists(fs::path(folder) / "91000000003.png")) << "not ticked";
  // This link was only ever stored in the history, so the poster must have been drawn from the
  // carried row.
  EXPECT_EQ(QrCodesOf(fs::path(folder) / "91000000002.png"),
            std::vector<std::string>{"https://s.click.taobao.com/t?e=carried2"});
}

TEST_F(PosterCommandTest, TheTargetAndTheFileTypeAreCheckedBeforeTheRun) {
  StartSite();
  struct Case {
    std::string config;
    std::string target;
    const char* told;
  };
  // The first case is refused for its setting, the second for its target: between the two colons
  // of "poster::tall" the folder is empty.
  const Case cases[] = {
      {"[Poster]\r\nFileType=gif\r\n", "poster:" + (dir_ / "p"), "[Poster] FileType wants png or jpeg"},
      {"", "poster::tall", "A folder for the posters is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    WriteConfig(c.config);
    // Both cases share one site, so the log is emptied to make the check below speak for this run
    // alone.
    site_->ClearRequestLog();
    const CliOutcome outcome = Collect({"--export", c.target});
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_NE(outcome.err.find(c.told), std::string::npos) << outcome.err;
    EXPECT_TRUE(site_->RequestLog().empty()) << "no run";
  }

  // A name after the last colon that names no layout is part of the folder.
  WriteConfig("");
  // "inside" is not the name of a layout, so both colons stay in the folder's name, unlike
  // ":square" or ":wide" in the tests above.
  const std::string folder = dir_ / "with:colons:inside";
  const CliOutcome outcome = Collect({"--export", "poster:" + folder});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(testing::NamesIn(folder).size(), static_cast<std::size_t>(kItems));
}

}  // namespace
}  // namespace quellix
