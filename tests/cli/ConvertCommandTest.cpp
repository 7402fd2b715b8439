// quellix-cli convert against the sample site, run as a program: the text
// with the user's links, the JSON lines, both routes and the exit statuses.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "CliRunner.h"
#include "core/platform/Utf8Path.h"
#include "samplesite/SampleConvert.h"
#include "samplesite/SampleSite.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using samplesite::Base62;
using samplesite::Catalogue;
using samplesite::SampleItem;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;
using testing::CliOutcome;
using testing::RunCli;
using testing::ScratchFolder;

// A price of a JSON line as the share text shows it: "34.00".
std::string FormattedPrice(const nlohmann::json& price) {
  // Two decimals in every case, so 34.5 becomes "34.50". The value must be a number, because
  // get<double> throws on a JSON null, which is what the price of an unconverted item is.
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", price.get<double>());
  return text;
}

// Runs convert on texts with item addresses and compares what comes out with what the sample
// site's own catalogue says about those items. A test calls StartSite first, with the options it
// needs; until then the site and the item pointers are null. StartSite picks one item for each
// outcome (coupon, no coupon, not promoted) and writes the app key and secret that Convert hands
// to the program. Calls then reads from the site's log how often a method was asked for. Runs
// within one test share the folder, and with it the configuration and history.
class ConvertCommandTest : public ::testing::Test {
 protected:
  void StartSite(SampleSiteOptions options = {}) {
    ASSERT_FALSE(dir_.Path().empty());
    site_ = std::make_unique<SampleSite>(options);
    ASSERT_TRUE(site_->Start(0));
    // Built from the same seed and item count as the site, so that the items chosen here are the
    // ones the site serves.
    catalogue_ = std::make_unique<Catalogue>(options.seed, options.items);
    for (const SampleItem& item : catalogue_->Items()) {
      // A coupon counts from a price of 200 cents upwards: an item with cashCoupon set and a price
      // of 199 is treated as having none. The first match of each kind is kept. The pointers lead
      // into the catalogue, so catalogue_ must live as long as they are used.
      const bool coupon = item.cashCoupon && item.priceCents >= 200;
      if (item.codePlaceholder && !notPromoted_) notPromoted_ = &item;
      if (!item.codePlaceholder && coupon && !withCoupon_) withCoupon_ = &item;
      if (!item.codePlaceholder && !coupon && !plain_) plain_ = &item;
    }
    ASSERT_TRUE(notPromoted_ && withCoupon_ && plain_);
    quellix::testing::ShareTemplates(dir_.Path());
    std::ofstream(dir_ / "config.ini", std::ios::binary) << "[OpenPlatform]\r\napp_key=12345678\r\n";
    // The secret is written with a line end, as an editor would leave it; the conversions in these
    // tests work only if the program copes with that.
    std::ofstream(dir_ / "secret.txt", std::ios::binary) << samplesite::kDemoAppSecret << "\n";
  }

  // The caller's arguments come last, after the command word, so they can be options of convert or
  // file names. The text goes to standard input. The default locale "C" gives English messages,
  // which most checks here look for.
  CliOutcome Convert(const std::string& text, std::vector<std::string> args = {}, const std::string& locale = "C") {
    args.insert(args.begin(), {"--all-hosts", site_->HostPort(), "convert", "--set", "m_pid=mm_1_2_3",
                               "--app-secret-file", dir_ / "secret.txt"});
    return RunCli(dir_.Path(), args, &text, locale);
  }

  // The "&" after the name keeps a longer method that begins the same way from being counted. Each
  // log entry adds 1 or 0, as the comparison yields a bool.
  std::size_t Calls(const std::string& method) const {
    std::size_t n = 0;
    for (const std::string& target : site_->RequestLog())
      n += target.find("method=" + method + "&") != std::string::npos;
    return n;
  }

  static std::string Page(const SampleItem* item) {
    return "https://item.taobao.com/item.htm?id=" + std::to_string(item->id);
  }

  ScratchFolder dir_;
  std::unique_ptr<SampleSite> site_;
  std::unique_ptr<Catalogue> catalogue_;
  const SampleItem* notPromoted_ = nullptr;
  const SampleItem* withCoupon_ = nullptr;
  const SampleItem* plain_ = nullptr;
};

TEST_F(ConvertCommandTest, PrintsTheTextWithTheUsersLinks) {
  StartSite();
  // Chinese text, an emoji, double spaces, a tab and CR LF surround the addresses, and all of it
  // must come back byte for byte.
  const std::string text = "【今日】 " + Page(withCoupon_) + "\r\n  😀 " + Page(plain_) + "\t末尾\r\n";
  const CliOutcome outcome = Convert(text);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // In this site's links the item with a coupon gets an address starting with q and the one
  // without a coupon one starting with c, each followed by the item id in base 62.
  const std::string expected = "【今日】 https://s.click.taobao.com/q" + Base62(withCoupon_->id) + "a3\r\n  😀 " +
                               "https://s.click.taobao.com/c" + Base62(plain_->id) + "a3\t末尾\r\n";
  EXPECT_EQ(outcome.out, expected);
  // Both addresses must go out in a single request, not one request each.
  EXPECT_EQ(Calls("taobao.tbk.dg.general.link.convert"), 1u);
}

TEST_F(ConvertCommandTest, JsonLinesHoldExactlyTheContractsKeys) {
  StartSite();
  // One item that converts and one that cannot: a partly converted text ends with status 5, and
  // the failed address is named on standard error.
  const CliOutcome outcome = Convert(Page(withCoupon_) + "\n" + Page(notPromoted_) + "\n", {"--json"});
  EXPECT_EQ(outcome.status, 5) << outcome.err;
  EXPECT_NE(outcome.err.find(Page(notPromoted_)), std::string::npos) << outcome.err;
  // Standard error follows the locale; the JSON message stays Chinese.
  EXPECT_NE(outcome.err.find("takes part in no promotion"), std::string::npos) << outcome.err;
  // ordered_json keeps the keys in the order of the text. The plain json type sorts them, and the
  // comparison with the list below would then say nothing about the order.
  std::vector<nlohmann::ordered_json> lines;
  std::size_t at = 0;
  // Cuts the output at the line feeds; text after the last one is not taken, so a final line
  // without a line end shows up as a wrong count.
  for (std::size_t end; (end = outcome.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(nlohmann::ordered_json::parse(outcome.out.substr(at, end - at)));
  }
  ASSERT_EQ(lines.size(), 2u) << outcome.out;
  const std::vector<std::string> keys = {
      "input",     "kind",        "status",           "route",  "item_id",         "title",
      "price",     "final_price", "coupon_amount",    "coupon", "commission_rate", "url",
      "short_url", "coupon_url",  "coupon_short_url", "tpwd",   "message"};
  // The failed item must have the same keys in the same order as the converted one, so a reader
  // can rely on them whatever the status.
  for (const auto& line : lines) {
    std::vector<std::string> names;
    for (const auto& [name, value] : line.items()) names.push_back(name);
    EXPECT_EQ(names, keys);
  }
  const auto& ok = lines[0];
  EXPECT_EQ(ok["input"], Page(withCoupon_));
  EXPECT_EQ(ok["kind"], "link");
  EXPECT_EQ(ok["status"], "ok");
  EXPECT_EQ(ok["route"], "convert");
  EXPECT_TRUE(ok["price"].is_number());
  // The catalogue counts in cents and the JSON in yuan, so 3400 is expected as 34.0.
  EXPECT_DOUBLE_EQ(ok["price"].get<double>(), static_cast<double>(withCoupon_->priceCents) / 100.0);
  EXPECT_TRUE(ok["coupon_amount"].is_number());
  EXPECT_LT(ok["final_price"].get<double>(), ok["price"].get<double>());
  EXPECT_EQ(ok["coupon_short_url"], "https://s.click.taobao.com/q" + Base62(withCoupon_->id) + "a3");
  EXPECT_EQ(ok["message"], "");
  const auto& no = lines[1];
  EXPECT_EQ(no["status"], "not_promoted");
  // What is not known stays in the line: numbers become null and texts become empty, but no key is
  // dropped.
  EXPECT_TRUE(no["price"].is_null());
  EXPECT_TRUE(no["commission_rate"].is_null());
  EXPECT_EQ(no["coupon"], "");
  EXPECT_NE(no["message"].get<std::string>().find("推广"), std::string::npos);
}

// --template prints the share texts of the converted items instead of the
// text: the user's format from the folder beside config.ini, with the line
// ends of [SetSave] share_line_end.
TEST_F(ConvertCommandTest, TemplatePrintsTheShareTextsOfTheConvertedItems) {
  StartSite();
  const std::string text = Page(withCoupon_) + " 和 " + Page(plain_) + " 和 " + Page(notPromoted_) + "\n";
  // A first run with --json supplies the coupon text and the links that the share texts are
  // expected to show. The third item is not promoted, hence status 5 here and in the run with the
  // template.
  const CliOutcome json = Convert(text, {"--json"});
  ASSERT_EQ(json.status, 5) << json.err;
  std::vector<nlohmann::json> lines;
  for (std::size_t at = 0, end = 0; (end = json.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(nlohmann::json::parse(json.out.substr(at, end - at)));
  }
  ASSERT_EQ(lines.size(), 3u);
  const auto& coupon = lines[0];
  const auto& plain = lines[1];
  // The conversion method gives no title: share texts ask for it by id.
  ASSERT_EQ(coupon["title"], "");
  const std::string couponTitle = withCoupon_->title;
  const std::string plainTitle = plain_->title;

  fs::create_directory(dir_ / "share-templates");
  // Utf8Path is needed for the Chinese file name: on Windows a narrow string would be read in the
  // system's code page and could name another file.
  std::ofstream(platform::Utf8Path(dir_ / "share-templates/短.txt"), std::ios::binary)
      << "[$(标题)] $(短链接) $(优惠券)\r\n$(商品标题)$(佣金)🔥";
  // The template's CR LF comes out as LF, and its second line shrinks to the emoji because both
  // fields there yield nothing. A blank line parts the two texts, 无券 stands where there is no
  // coupon, and the item without a promotion gets no text.
  const std::string expected = "[" + couponTitle + "] " + coupon["coupon_short_url"].get<std::string>() + " " +
                               coupon["coupon"].get<std::string>() + "\n🔥\n\n[" + plainTitle + "] " +
                               plain["short_url"].get<std::string>() + " 无券\n🔥\n";
  const CliOutcome lf = Convert(text, {"--template", "短"});
  EXPECT_EQ(lf.status, 5) << lf.err;
  EXPECT_EQ(lf.out, expected);

  // Opening the stream empties the file, so the app key has to be written again beside the new
  // setting.
  std::ofstream(dir_ / "config.ini", std::ios::binary)
      << "[OpenPlatform]\r\napp_key=12345678\r\n[SetSave]\r\nshare_line_end=crlf\r\n";
  const CliOutcome crlf = Convert(Page(withCoupon_), {"--template", "QQ群"});
  EXPECT_EQ(crlf.status, 0) << crlf.err;
  // The price goes through FormattedPrice because the JSON number does not keep its two decimals.
  EXPECT_EQ(crlf.out, "【" + couponTitle + "】\r\n券后 " + FormattedPrice(coupon["final_price"]) + " 元（" +
                          coupon["coupon"].get<std::string>() + "）\r\n领券下单：" +
                          coupon["coupon_short_url"].get<std::string>() + "\r\n");
}

TEST_F(ConvertCommandTest, TemplateUsageErrorsNameTheFormats) {
  StartSite();
  // Each option is fine alone; together they ask for two kinds of output, and the program must
  // refuse instead of picking one.
  const CliOutcome withJson = Convert(Page(plain_), {"--json", "--template", "QQ群"});
  EXPECT_EQ(withJson.status, 2);
  EXPECT_NE(withJson.err.find("--template and --json"), std::string::npos) << withJson.err;
  const CliOutcome unknown = Convert(Page(plain_), {"--template", "朋友圈"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("\"朋友圈\""), std::string::npos) << unknown.err;
  // The message lists the formats that can be chosen. This test adds none to the folder, so the
  // names are those that are there without the user's doing.
  EXPECT_NE(unknown.err.find("微信群, QQ群"), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.out, "");
  EXPECT_TRUE(site_->RequestLog().empty());
}

TEST_F(ConvertCommandTest, SearchRouteAndTheRememberedRefusal) {
  SampleSiteOptions options;
  options.gateway.conversionRefused = true;
  StartSite(options);
  // A short link and not an item page: the id has to be found by way of the site before the item
  // can be searched for.
  const std::string text = "https://m.tb.cn/h." + Base62(plain_->id) + "\n";
  const CliOutcome first = Convert(text, {"--json"}, "zh_CN.UTF-8");
  // A refused conversion alone is no failure: the search route delivers the link, so the status
  // stays 0.
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("\"route\":\"search\""), std::string::npos) << first.out;
  // Windows has no message catalogue: the notices there are English under any locale.
#ifdef _WIN32
  EXPECT_NE(first.err.find("the search route is taken instead"), std::string::npos) << first.err;
#else
  EXPECT_NE(first.err.find("改走搜索路线"), std::string::npos) << first.err;
#endif
  EXPECT_EQ(Calls("taobao.tbk.dg.general.link.convert"), 1u);

  // The refusal is kept in the history file: the next run asks no more.
  site_->ClearRequestLog();
  const CliOutcome second = Convert(text, {}, "zh_CN.UTF-8");
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Calls("taobao.tbk.dg.general.link.convert"), 0u);
#ifdef _WIN32
  EXPECT_NE(second.err.find("this run takes the search route at once"), std::string::npos) << second.err;
#else
  EXPECT_NE(second.err.find("直接走搜索路线"), std::string::npos) << second.err;
#endif
  // A link from the search route starts with s here, so the second run did replace the address
  // without asking for the conversion.
  EXPECT_EQ(second.out.rfind("https://s.click.taobao.com/s", 0), 0u) << second.out;
}

TEST_F(ConvertCommandTest, ExitStatuses) {
  SampleSiteOptions options;
  // The conversion is refused and the limit sets in after one call, so neither route can deliver a
  // link. The text must then come out unchanged, with status 4 and the remaining time on standard
  // error.
  options.gateway.conversionRefused = true;
  options.gateway.limitAfter = 1;
  options.gateway.banSeconds = 3600;
  StartSite(options);
  const CliOutcome banned = Convert(Page(plain_) + "\n" + Page(withCoupon_) + "\n");
  EXPECT_EQ(banned.status, 4) << banned.err;
  EXPECT_NE(banned.err.find("the limit lasts another 3600 seconds"), std::string::npos) << banned.err;
  EXPECT_EQ(banned.out, Page(plain_) + "\n" + Page(withCoupon_) + "\n");  // nothing replaced

  // The address has an id but belongs to no shop page, so there is nothing to convert, which is
  // status 1 and not a usage error.
  const CliOutcome none = Convert("没有链接的文字 https://www.example.com/?id=1\n");
  EXPECT_EQ(none.status, 1) << none.err;

  const CliOutcome twoFiles = Convert("", {"a.txt", "b.txt"});
  EXPECT_EQ(twoFiles.status, 2);
  // Replaces the file StartSite wrote, so the app key is gone while the secret is still passed.
  // The message about the missing key must not repeat the secret.
  std::ofstream(dir_ / "config.ini", std::ios::binary) << "[OpenPlatform]\r\n";
  const CliOutcome noKey = Convert(Page(plain_));
  EXPECT_EQ(noKey.status, 2) << noKey.err;
  EXPECT_EQ(noKey.err.find(samplesite::kDemoAppSecret), std::string::npos);
}

}  // namespace
}  // namespace quellix
