// Writes the seed corpora of the fuzz targets from the sample site's pages:
//
//   quellix_fuzz_seeds OUTPUT_DIR TEMPLATE_DIR
//
// OUTPUT_DIR gets one folder per target; TEMPLATE_DIR is data/template of the
// source tree (the single-page templates). Every page is GBK, as the program
// reads it.

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/ChinaTime.h"
#include "core/api/RequestSigner.h"
#include "core/history/PackedRow.h"
#include "samplesite/SampleData.h"
#include "samplesite/SampleGateway.h"
#include "samplesite/SamplePages.h"
#include "samplesite/SampleText.h"

namespace {

namespace fs = std::filesystem;
using namespace quellix::samplesite;
namespace api = quellix::api;

// This is the same host that FuzzHosts() in fuzz/FuzzSupport.h sets, so the addresses inside the
// seed pages match the hosts the engine is given in the targets. Change both together.
constexpr const char* kHost = "127.0.0.1:8765";
constexpr unsigned kSeed = 1;

// Makes the target's folder on the way and replaces an existing file. A file that cannot be opened
// gives false, while a folder that cannot be created throws from create_directories and is not
// caught here.
bool Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty string, just like an empty file. The callers in
// main rely on that and treat empty text as a missing input.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compresses in a single call. Adding 16 to the window bits (15, the largest window) makes zlib
// write a gzip header and trailer instead of its own zlib wrapper. Returns an empty string when
// deflateInit2 fails.
std::string Gzip(const std::string& data) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound gives the largest size the output can need for this stream, so the one Z_FINISH
  // call below has room to finish. It needs the initialised stream, hence its place after
  // deflateInit2.
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // avail_out is now the unused room: a buffer of 1000 bytes with 700 left is cut to the 300 that
  // were written.
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return out;
}

// The keyword goes in as UTF-8, and only the finished page is turned into GBK.
std::string SearchPage(const Catalogue& catalogue, int perPage, const std::string& keyword) {
  SearchQuery query;
  query.keyword = keyword;
  query.perPage = perPage;
  return GbkFromUtf8(SearchResultsPage(catalogue, query, kHost, ""));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quellix_fuzz_seeds OUTPUT_DIR TEMPLATE_DIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path templates = argv[2];
  // The catalogue must hold at least 16 items, because the item XML loop below reads up to index
  // 15.
  const Catalogue catalogue(kSeed, 60);
  // Each write is joined with &=, which evaluates its right side even when ok is already false.
  // One failed file therefore does not stop the later ones, and only the exit code tells of it.
  bool ok = true;

  // Search pages: two items, forty items, no result.
  ok &= Write(out / "search_page" / "two_items.htm", SearchPage(catalogue, 2, "包邮"));
  ok &= Write(out / "search_page" / "forty_items.htm", SearchPage(catalogue, 40, "包邮"));
  ok &= Write(out / "search_page" / "no_result.htm", SearchPage(catalogue, 40, "没有这个"));
  const SampleItem first = catalogue.Items().front();
  // The search page target answers every fetch with its own input, so a promotion code page
  // belongs in the same folder as the search pages.
  ok &= Write(out / "search_page" / "promotion_code.htm", GbkFromUtf8(PromotionCodePage(&first, kHost, kSeed)));

  // Item pages of every variant, and the pages of the shop group and the
  // second pages.
  for (std::size_t k = 0; k < 12; ++k) {
    const SampleItem& item = catalogue.Items()[k];
    const std::string id = std::to_string(item.id);
    ok &= Write(out / "extractors" / ("item_" + id + ".htm"), GbkFromUtf8(ItemPage(item, kHost)));
    // Only the first three items get the four further pages, which makes 12 item pages and 12
    // others. They share the folder because the extractors target serves its one input for second
    // pages too.
    if (k < 3) {
      ok &= Write(out / "extractors" / ("shop_" + id + ".htm"),
                  GbkFromUtf8(ShopPromotionListPage(item.shop, catalogue, kHost)));
      ok &= Write(out / "extractors" / ("rating_" + id + ".htm"), GbkFromUtf8(RatingPage(&item, kHost)));
      ok &= Write(out / "extractors" / ("desc_" + id + ".js"), GbkFromUtf8(DescriptionScript(item, kHost)));
      ok &= Write(out / "extractors" / ("shop_code_" + id + ".htm"),
                  GbkFromUtf8(ShopPromotionCodePage(item.shop, kHost, kSeed)));
    }
  }

  // Profile files: the program's own sections.
  ok &= Write(out / "profile" / "config.ini",
              GbkFromUtf8("[Condition]\r\nm_key=包邮\r\nm_cid=0\r\nm_sort=0\r\nm_sc=4\r\nm_ec=19\r\nm_scom= \r\n"
                          "m_pid=\"  mm_1_2_3  \"\r\nm_pagesize=9\r\n\r\n[Collection]\r\nvolume=1\r\ndesc=0\r\n"
                          "\r\n[SetSave]\r\nFileCount=1\r\nName1=txt\r\nDescription1=说明\r\n"
                          "Template1=$(商品标题)http://www.quellix.org/crlf$(商品价格)\r\n"
                          "\r\n[Hosts]\r\naffiliate=127.0.0.1:8765\r\n; comment\r\ngarbage line\r\n"));
  // Unlike config.ini this one has bare LF line ends. It also holds nested quotes, blanks around a
  // section name and after it, a line without a key, and two keys that differ only in case.
  ok &= Write(out / "profile" / "quotes.ini", "[a]\nk=\"'x'\"\nk2= ' y '\n[ b ] tail\n=novalue\nK=1\n");

  // Single-page templates: the first byte chooses the template number.
  for (int n = 1; n <= 3; ++n) {
    const std::string text = ReadFile(templates / std::to_string(n) / "template.temp");
    // A missing template is reported and makes the exit code 1, but the loop goes on and still
    // writes a seed holding just the number byte.
    if (text.empty()) {
      std::fprintf(stderr, "quellix_fuzz_seeds: no template %d under %s\n", n, templates.c_str());
      ok = false;
    }
    // The target computes 1 + byte % 3, so the bytes 0, 1 and 2 choose templates 1, 2 and 3.
    ok &= Write(out / "page_template" / ("template" + std::to_string(n) + ".temp"),
                std::string(1, static_cast<char>(n - 1)) + text);
  }

  // The API tool page and the item XML of a few items (GBK).
  for (std::size_t k = 0; k < 4; ++k) {
    // Takes the items at 6, 9, 12 and 15.
    const SampleItem& item = catalogue.Items()[k * 3 + 6];
    // The same XML is stored inside a tool page and bare, since the target loads both its raw
    // input and the text it extracts from it.
    const std::string xml = ApiItemXml(item, kHost);
    const std::string id = std::to_string(item.id);
    ok &= Write(out / "item_xml" / ("tool_page_" + id + ".htm"), GbkFromUtf8(ApiToolPage(xml)));
    ok &= Write(out / "item_xml" / ("item_" + id + ".xml"), GbkFromUtf8(xml));
  }
  ok &= Write(out / "item_xml" / "error.xml", GbkFromUtf8(ApiErrorXml("560", "item not found")));

  // Gzip bodies.
  ok &= Write(out / "gzip" / "page.gz", Gzip(GbkFromUtf8(ItemPage(first, kHost))));
  ok &= Write(out / "gzip" / "text.gz", Gzip(DeflateTestText()));
  // Even with no data the file is not empty: it still has the gzip header and trailer.
  ok &= Write(out / "gzip" / "empty.gz", Gzip(std::string()));
  ok &= Write(out / "gzip" / "plain.txt", "not compressed");

  // Sort keys: a column byte, then three cells separated by '|'.
  const std::vector<std::pair<int, std::string>> keys = {
      {2, "39.00 元|12 元|abc"}, {5, "5.50 %|-3.2 %|"},      {6, "120 件|0 件| 7"},   {7, "1e5|0x10|.5"},
      {0, "abc|ABC|ab"},         {19, "100.00 %|99.87 %|%"}, {11, "1234 件|0 件|件"}, {7, "99999999999999999999|-0|+1"},
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Only the cells are converted to GBK; the column byte is put in front afterwards. The counted
    // string constructor keeps column 0 as a real zero byte.
    ok &= Write(out / "sort_key" / ("keys" + std::to_string(i)),
                std::string(1, static_cast<char>(keys[i].first)) + GbkFromUtf8(keys[i].second));
  }
  // Open-platform answers: both search methods of the sample gateway, an
  // error envelope, and the platform's own documented and real answers.
  for (const bool upgrade : {true, false}) {
    SampleGateway gateway(catalogue, GatewaySwitches{});
    // The timestamp is the time of the run, so the request and its signature differ from one run
    // to the next.
    api::ApiParams params = {
        {"method", upgrade ? "taobao.tbk.dg.material.optional.upgrade" : "taobao.tbk.dg.material.optional"},
        {"app_key", kDemoAppKey},
        {"timestamp", api::ChinaTimestamp(std::chrono::system_clock::now())},
        {"v", "2.0"},
        {"format", "json"},
        {"sign_method", "md5"},
        {"adzone_id", "3"},
        {"page_size", "3"}};
    // The right side is evaluated before params["sign"] creates its entry, so the signature covers
    // the parameters above and not itself. Any parameter added later must go in before this line.
    params["sign"] = api::SignRequest(params, kDemoAppSecret, api::SignMethod::Md5);
    const std::map<std::string, std::string> asked(params.begin(), params.end());
    ok &= Write(out / "api_answer" / (upgrade ? "upgrade.json" : "older.json"), gateway.Answer(asked, kHost));
    // Replaces the signature after the good request was copied into asked. Both passes write
    // bad_sign.json, so the file left at the end answers the older method.
    params["sign"] = "0";
    ok &= Write(out / "api_answer" / "bad_sign.json",
                gateway.Answer(std::map<std::string, std::string>(params.begin(), params.end()), kHost));
  }
  for (const char* name : {"older_method_two_items.json", "upgrade_method_doc_sample.json", "error_envelopes.json"}) {
    // Two levels up from data/template is the root of the source tree. A template folder copied
    // elsewhere would still serve the templates but not these answers.
    const std::string text = ReadFile(templates / ".." / ".." / "tests" / "data" / "api" / name);
    if (text.empty()) {
      std::fprintf(stderr, "quellix_fuzz_seeds: no %s\n", name);
      ok = false;
    }
    ok &= Write(out / "api_answer" / name, text);
  }
  // Cells of HTML for the sanitiser: the sample site's description and
  // rating pages, and markup that tries to run script.
  ok &= Write(out / "html_safe" / "description.js", GbkFromUtf8(DescriptionScript(first, kHost)));
  ok &= Write(out / "html_safe" / "rating.htm", GbkFromUtf8(RatingPage(&first, kHost)));
  // Each entry tries another way past a sanitiser: event handlers, script addresses, SVG and
  // MathML content, comments, noscript and template, styles and forms, text that is already
  // escaped, and a quote that ends an attribute early.
  const char* const hostile[] = {
      "<p>ok<script>alert(1)</script><b onclick=\"x()\">b</b></p>",
      "<a href=\" javascript:alert(1)\">x</a><img src=\"http://a.example/p.jpg\" onerror=\"x()\">",
      "<svg><script>alert(1)</script></svg><math><mi>x</mi></math>",
      "<table><tr><td>1</td></tr></table><!-- <script>x</script> --><iframe src=\"http://x/\"></iframe>",
      "<noscript><img src=x onerror=alert(1)></noscript><template><script>x</script></template>",
      "<style>body{background:url(javascript:x)}</style><form action=\"javascript:x\"><input></form>",
      "&lt;script&gt; &amp; &#60;b&#62; \"'`<div title='a\"b'>x</div>",
      "<a href=\"http://a.example/?q=\"onmouseover=x\">y</a><object data=\"x\"></object><embed src=\"x\">",
  };
  // Files are named by position, so an entry added at the end leaves the existing names alone.
  for (std::size_t i = 0; i < std::size(hostile); ++i) {
    ok &= Write(out / "html_safe" / ("hostile" + std::to_string(i) + ".htm"), GbkFromUtf8(hostile[i]));
  }

  // Packed rows as a run keeps them: a sample item's cells, an empty row,
  // a row of an older version with fewer cells, and packed conditions.
  quellix::ItemRow row;
  row.cells[quellix::ItemField::Title] = GbkFromUtf8(first.title);
  row.cells[quellix::ItemField::ItemUrl] = "http://item.example/item.htm?id=" + std::to_string(first.id);
  row.cells[quellix::ItemField::Price] = GbkFromUtf8("39.00 元");
  ok &= Write(out / "packed_row" / "item.row", quellix::PackRow(row));
  ok &= Write(out / "packed_row" / "empty.row", quellix::PackRow(quellix::ItemRow{}));
  // A literal and not PackRow's output, so it stays as it is when the writer changes.
  ok &= Write(out / "packed_row" / "older.row", "2:013:abc0:5:12:34");
  // Names and values alternate in one flat list. This seed suits the target's UnpackParts check
  // rather than its row check.
  ok &= Write(out / "packed_row" / "conditions.packed",
              quellix::history::PackParts({"m_key", GbkFromUtf8("包邮"), "m_pagesize", "9"}));

  // Pasted texts for the material finder: share texts of each form.
  const char* const pasted[] = {
      "【淘宝】https://m.tb.cn/h.5Ab3XyZ?tk=AbCdEf12GhI CZ0001 「夏季新款纯棉T恤」\r\n点击链接直接打开",
      "9￥AbCdEfGh123￥/ 华为手机\n(Qw12Er34Ty)\n612345678901\nNbKBdpOC5tnKr8bSZG7uRtB-rZ9xkXF2QOndGQgHv\n",
      "https://item.taobao.com/item.htm?id=684123456789 https://a.m.taobao.com/i600000000004.htm",
      "s.click.taobao.com/t?e=x https://www.example.com/?id=1",
  };
  // These are written as they stand in the source, without conversion; gbk.txt below is the one
  // seed here in GBK, for the target's ConversionText step.
  for (std::size_t i = 0; i < std::size(pasted); ++i) {
    ok &= Write(out / "material_finder" / ("share" + std::to_string(i) + ".txt"), pasted[i]);
  }
  ok &=
      Write(out / "material_finder" / "gbk.txt", GbkFromUtf8("【淘宝】https://m.tb.cn/h.a?tk=AbCdEf12GhI 「羽绒服」"));

  return ok ? 0 : 1;
}
