/*
 * Checks the writers of ordinary exports in their four kinds, XML, CSV, JSON and custom template,
 * from splitting the rows into files to the exact bytes written. Small readers near the top turn
 * an export file back into titles or fields, so one parameterised test can compare what was
 * written with the rows that went in. The single writers are run on string streams, which makes
 * their output comparable byte for byte, while tests of file names and of the whole export work in
 * a scratch directory. Cell texts are GBK, so values are converted where they meet UTF-8 from
 * libxml2 or node.
 */
#include "core/export/OrdinaryExport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "ExportTestSupport.h"
#include "core/text/LibXml.h"

namespace quellix {
namespace {

using testing::MakeRow;
using testing::MakeRows;
using testing::ReadAll;
using testing::ScratchDirTest;
using testing::SplitCrLf;

// ---------------------------------------------------------------- reading back

using libxml::DocPtr;

const char* Name(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

// libxml2 returns a newly allocated string that the caller has to release, so the text is copied
// before xmlFree. A null result is treated as empty text.
std::string TextOf(const xmlNode* node) {
  xmlChar* text = xmlNodeGetContent(node);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

// Text nodes between elements are skipped, so positions in the result count elements only. The
// pointers belong to the document and are valid only as long as it is.
std::vector<const xmlNode*> Children(const xmlNode* node) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  }
  return out;
}

// An XML export file read by libxml2's parser: total_results and, per item,
// (element name, UTF-8 text) pairs.
struct ParsedXml {
  std::string total;
  std::vector<std::vector<std::pair<std::string, std::string>>> items;
};

// Uses EXPECT rather than ASSERT, since an ASSERT cannot leave a function that returns a value.
// After a failure the result is returned as far as it was filled, and callers then fail on their
// own comparisons.
ParsedXml ParseXml(const std::string& bytes) {
  // libxml2 decodes the text by the declared encoding and hands out UTF-8, so reading the file
  // back also tests that the declaration fits the bytes.
  DocPtr doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "export.xml", nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  EXPECT_TRUE(doc) << "not well-formed XML";
  ParsedXml parsed;
  if (!doc) return parsed;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  EXPECT_STREQ(Name(root), "taobaoke_items_get_response");
  const auto top = Children(root);
  EXPECT_EQ(top.size(), 2u);
  // Protects the accesses to top[0] and top[1] below when the root has a different number of
  // children.
  if (top.size() != 2) return parsed;
  EXPECT_STREQ(Name(top[0]), "total_results");
  EXPECT_STREQ(Name(top[1]), "taobaoke_items");
  parsed.total = TextOf(top[0]);
  for (const xmlNode* item : Children(top[1])) {
    EXPECT_STREQ(Name(item), "taobaoke_item");
    std::vector<std::pair<std::string, std::string>> fields;
    for (const xmlNode* field : Children(item)) fields.emplace_back(Name(field), TextOf(field));
    parsed.items.push_back(std::move(fields));
  }
  return parsed;
}

// The GBK titles of the rows of one export file, in order.
std::vector<std::string> TitlesInFile(OrdinaryKind kind, const std::string& bytes) {
  std::vector<std::string> titles;
  switch (kind) {
    case OrdinaryKind::Xml:
      // The title is the first element of an item. The loop runs over a member of a temporary,
      // which the language keeps alive until the loop ends.
      for (const auto& item : ParseXml(bytes).items) titles.push_back(GbkFromUtf8(item.at(0).second));
      break;
    case OrdinaryKind::Csv: {
      std::vector<std::string> lines = SplitCrLf(bytes);
      // Every line, the last one included, ends with CR LF, so splitting leaves one empty piece at
      // the end.
      EXPECT_EQ(lines.back(), "");
      // Starts behind the header line and stops before the empty last piece. In a line beginning
      // "abc","x" the closing quote is at 4, so three characters are taken from position 1. This
      // reading suits only titles without a quote followed by a comma.
      for (std::size_t i = 1; i + 1 < lines.size(); ++i) titles.push_back(lines[i].substr(1, lines[i].find("\",") - 1));
      break;
    }
    case OrdinaryKind::Json: {
      const std::string key = "{'title':'";
      for (std::size_t pos = bytes.find(key); pos != std::string::npos; pos = bytes.find(key, pos + 1)) {
        // The title ends at the next single quote. A title with an escaped apostrophe would be cut
        // short, so this reader fits only rows whose titles have none.
        const std::size_t start = pos + key.size();
        titles.push_back(bytes.substr(start, bytes.find('\'', start) - start));
      }
      break;
    }
    case OrdinaryKind::Custom:
      for (const std::string& line : SplitCrLf(bytes)) {
        // The custom format wraps the title in "<" and ">", so one character is dropped at either
        // end. The empty piece behind the last line break is skipped.
        if (!line.empty()) titles.push_back(line.substr(1, line.size() - 2));
      }
      break;
  }
  return titles;
}

// Puts one user format behind the three built-ins, at position 3, so that positions 0 to 3 cover
// all four kinds.
std::vector<ExportFormat> FormatsWithCustom() {
  std::vector<ExportFormat> formats = BuiltInOrdinaryFormats();
  formats.push_back({"txt", "", Gbk("<$(商品标题)>")});
  return formats;
}

// ------------------------------------------------------------------ splitting

struct SplitCase {
  // One row of the table: the rows to export, the number of files asked for and the rows expected
  // in each file. The length of the last member is the number of files really written, which may
  // be one more than asked for.
  std::size_t rows;
  int fileCount;
  std::vector<std::size_t> counts;  // rows per file
};

// Whole-number division gives the rows per file and any remainder goes into one extra file. 10
// over 3 gives three files of 3 and one of 1; 7 over 5 gives five of 1 and one of 2. 4 over 6
// gives six empty files and a seventh with all 4, while 9 over 3 divides evenly and needs no extra
// file.
const SplitCase kSplitCases[] = {
    {10, 3, {3, 3, 3, 1}}, {7, 5, {1, 1, 1, 1, 1, 2}},    {9, 3, {3, 3, 3}},
    {6, 1, {6}},           {4, 6, {0, 0, 0, 0, 0, 0, 4}}, {0, 1, {0}},
};

TEST(SplitRowsTest, TableOfSplits) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows over " + std::to_string(c.fileCount));
    const std::vector<FilePart> parts = SplitRows(c.rows, c.fileCount);
    ASSERT_EQ(parts.size(), c.counts.size());
    std::size_t next = 0;
    for (std::size_t j = 0; j < parts.size(); ++j) {
      // The parts must follow each other without gap or overlap: each one starts where the one
      // before it ended.
      EXPECT_EQ(parts[j].first, next);
      EXPECT_EQ(parts[j].count, c.counts[j]);
      next += parts[j].count;
    }
    EXPECT_EQ(next, c.rows);
  }
  // A count of 0 must not lead to a division by zero; it gives one part, as a count of 1 does
  // here.
  EXPECT_EQ(SplitRows(5, 0).size(), 1u);
}

class OrdinarySplitTest : public ScratchDirTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OrdinarySplitTest, EveryFormatWritesEveryRowOnceUnderTheRightNames) {
  const std::size_t position = GetParam();
  const OrdinaryKind kind = KindOfFormat(position);
  const std::vector<ExportFormat> formats = FormatsWithCustom();
  const std::string extension = ExtensionOfFormat(position, formats[position]);

  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows over " + std::to_string(c.fileCount));
    // Each case gets a directory of its own, since the count of files at the end would otherwise
    // include those of earlier cases.
    const std::filesystem::path sub = dir_ / ("n" + std::to_string(c.rows) + "k" + std::to_string(c.fileCount));
    std::filesystem::create_directories(sub);
    const std::vector<ItemRow> rows = MakeRows(static_cast<int>(c.rows));

    // Collects the values reported while exporting. The total is checked in the callback against
    // the rows of the whole export, not those of the file being written.
    std::vector<std::size_t> progress;
    const ExportOutcome outcome =
        ExportOrdinaryFiles(rows, StartColumns(), formats, position, (sub / "goods.txt").string(), c.fileCount,
                            [&](std::size_t done, std::size_t total) {
                              EXPECT_EQ(total, c.rows);
                              progress.push_back(done);
                            });
    ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
    EXPECT_EQ(outcome.message, OrdinaryDoneMessage());
    ASSERT_EQ(outcome.files.size(), c.counts.size());
    // The names the save dialog asks about are the names written.
    EXPECT_EQ(OrdinaryFileNames(c.rows, formats, position, (sub / "goods.txt").string(), c.fileCount), outcome.files);

    std::vector<std::string> allTitles;
    // Files are numbered from 1, and only if there is more than one: four parts give goods1 to
    // goods4, a single part plain goods. The extension comes from the format and replaces the .txt
    // of the chosen name.
    for (std::size_t j = 0; j < c.counts.size(); ++j) {
      const std::string expectedName =
          (sub / ("goods" + (c.counts.size() > 1 ? std::to_string(j + 1) : std::string()) + extension)).string();
      EXPECT_EQ(outcome.files[j], expectedName);
      const std::string bytes = ReadAll(expectedName);
      const std::vector<std::string> titles = TitlesInFile(kind, bytes);
      EXPECT_EQ(titles.size(), c.counts[j]) << expectedName;
      allTitles.insert(allTitles.end(), titles.begin(), titles.end());
      if (kind == OrdinaryKind::Xml) {
        // Every part states the row count of the whole export, so for 10 rows over 3 files the
        // last one says 10 although it holds a single item.
        EXPECT_EQ(ParseXml(bytes).total, std::to_string(c.rows));
      }
      if (kind == OrdinaryKind::Json) {
        EXPECT_NE(bytes.find("]},'total_results':" + std::to_string(c.rows) + "}}\r\n"), std::string::npos);
      }
    }
    // No row lost, none doubled, order kept.
    ASSERT_EQ(allTitles.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(allTitles[i], rows[i].cells[ItemField::Title]);
    // Progress: 0, then once per row up to N.
    ASSERT_EQ(progress.size(), c.rows + 1);
    for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], i);
    // Nothing but the export files (no temporary file left).
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(sub)) ++files;
    EXPECT_EQ(files, c.counts.size());
  }
}

// Supplies readable suffixes for the test names; the parameter is the format position and indexes
// this table directly, so its order must match the formats.
std::string FormatName(const ::testing::TestParamInfo<std::size_t>& info) {
  static const char* const kNames[] = {"Xml", "Csv", "Json", "Custom"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(AllFormats, OrdinarySplitTest, ::testing::Values(0, 1, 2, 3), FormatName);

// --------------------------------------------------------------------- names

TEST(OrdinaryNamesTest, BaseNameAndExtensions) {
  // Only the part behind the last dot is removed, and a dot in a directory name does not count as
  // the start of an extension.
  EXPECT_EQ(BaseName("/tmp/goods.txt"), "/tmp/goods");
  EXPECT_EQ(BaseName("/tmp/goods.tar.gz"), "/tmp/goods.tar");
  EXPECT_EQ(BaseName("/tmp/my.dir/goods"), "/tmp/my.dir/goods");
  EXPECT_EQ(BaseName("goods"), "goods");
  const std::vector<ExportFormat> formats = FormatsWithCustom();
  EXPECT_EQ(ExtensionOfFormat(0, formats[0]), ".xml");
  EXPECT_EQ(ExtensionOfFormat(1, formats[1]), ".csv");
  // The JSON format writes files ending in .js, not .json. A custom format uses its own name as
  // the extension, here "txt".
  EXPECT_EQ(ExtensionOfFormat(2, formats[2]), ".js");
  EXPECT_EQ(ExtensionOfFormat(3, formats[3]), ".txt");
  // The last two arguments are the number of the part and the number of parts; with a single part
  // the number is left out of the name.
  EXPECT_EQ(PartFileName("a/goods", ".csv", 1, 1), "a/goods.csv");
  EXPECT_EQ(PartFileName("a/goods", ".csv", 12, 12), "a/goods12.csv");
  EXPECT_EQ(OrdinaryFileNames(4, formats, 1, "a/goods.xml", 1), std::vector<std::string>{"a/goods.csv"});
  // 3 rows over 2 files make one row per file and a remainder of one, hence three names.
  EXPECT_EQ(OrdinaryFileNames(3, formats, 3, "a/goods", 2),
            (std::vector<std::string>{"a/goods1.txt", "a/goods2.txt", "a/goods3.txt"}));
  // A position one past the last format gives an empty list instead of reading beyond the end.
  EXPECT_TRUE(OrdinaryFileNames(4, formats, formats.size(), "a/goods", 1).empty());
}

class OrdinaryExportTest : public ScratchDirTest {};

TEST_F(OrdinaryExportTest, ChosenNameWithOtherExtensionGivesTheFormatsExtension) {
  const std::vector<ItemRow> rows = MakeRows(2);
  const ExportOutcome outcome =
      ExportOrdinaryFiles(rows, StartColumns(), BuiltInOrdinaryFormats(), 1, PathOf("goods.txt"), 1);
  ASSERT_TRUE(outcome.Ok());
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"goods.csv"});
}

// Position 3 is the first one behind the three built-ins. The position has to be checked before a
// file is opened, or an empty file would be left behind.
TEST_F(OrdinaryExportTest, UnknownFormatPositionWritesNothing) {
  const std::vector<ItemRow> rows = MakeRows(2);
  const ExportOutcome outcome = ExportOrdinaryFiles(rows, StartColumns(), BuiltInOrdinaryFormats(), 3, PathOf("g"), 1);
  EXPECT_EQ(outcome.status, ExportStatus::UnknownFormat);
  EXPECT_TRUE(FilesInDir().empty());
}

// ----------------------------------------------------------------------- XML

TEST(XmlWriterTest, DeclarationElementsAndHardCharacters) {
  // The first row gathers the difficult cases in one item, while the second stays as MakeRow
  // builds it, to show that its empty optional fields produce no elements.
  ItemRow hard = MakeRow(1);
  hard.cells[ItemField::Title] = Gbk("a<b & c \"q\" 镕 😃 乗");  // 镕 is GBK only, 😃 GB18030 only
  hard.cells[ItemField::SellerNick].clear();                    // fixed field, empty: still an element
  hard.cells[ItemField::OtherServices] = Gbk("包邮");           // optional field with text
  ItemRow plain = MakeRow(2);

  std::ostringstream out;
  std::string reason;
  std::vector<ItemRow> rows = {hard, plain};
  int rowCalls = 0;
  // The total of 42 differs from the two rows on purpose: the writer has to pass on the number it
  // is given, because a part of a split export knows only its own rows.
  ASSERT_TRUE(WriteXmlFile(
      out, rows, 42, [&] { ++rowCalls; }, &reason))
      << reason;
  EXPECT_EQ(rowCalls, 2);
  const std::string bytes = out.str();

  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"gb2312\"?>", 0), 0u);
  // Characters gb2312 cannot hold are character references; the rest is gb2312.
  EXPECT_NE(bytes.find("&#38229;"), std::string::npos);
  // 😃 is U+1F603, or 128515 in decimal. It has to be written as one reference to the whole
  // character, since references to two surrogate halves would not be well-formed XML.
  EXPECT_NE(bytes.find("&#128515;"), std::string::npos);
  EXPECT_NE(bytes.find("a&lt;b &amp; c"), std::string::npos);
  // No indentation is added.
  EXPECT_EQ(bytes.find("\n "), std::string::npos);

  const ParsedXml parsed = ParseXml(bytes);
  EXPECT_EQ(parsed.total, "42");
  ASSERT_EQ(parsed.items.size(), 2u);
  const auto& first = parsed.items[0];
  ASSERT_EQ(first.size(), 12u);  // the eleven fixed fields and the one optional field with text
  // The fixed fields come first in the order of the enum, so the index of a field is also the
  // position of its element. This holds only because fixed fields are written even when empty;
  // skipping the empty nick would shift all that follow.
  for (ItemField f = ItemField::Title; f <= ItemField::PromotionLink; f = Next(f)) {
    EXPECT_EQ(first[Index(f)].first, Field(f).key);
    EXPECT_EQ(first[Index(f)].second, Utf8FromGbk(hard.cells[f]));
  }
  EXPECT_EQ(first[0].second, "a<b & c \"q\" 镕 😃 乗");
  EXPECT_EQ(first[3].second, "");
  // Position 11 is the first place behind the fixed fields. It holds the services field because
  // optional fields without text are left out.
  EXPECT_EQ(first[11], (std::pair<std::string, std::string>{"service", "包邮"}));
  EXPECT_EQ(parsed.items[1].size(), 11u);
}

TEST(XmlWriterTest, EmptyExportHasTotalZeroAndNoItems) {
  std::ostringstream out;
  std::string reason;
  // An empty callback is passed for the progress and must be accepted; the same is done with the
  // other writers below.
  ASSERT_TRUE(WriteXmlFile(out, {}, 0, {}, &reason));
  const ParsedXml parsed = ParseXml(out.str());
  EXPECT_EQ(parsed.total, "0");
  EXPECT_TRUE(parsed.items.empty());
}

// ----------------------------------------------------------------------- CSV

TEST(CsvWriterTest, HeaderHoldsTheLabelsOfFixedAndSwitchedOnFields) {
  // The start columns have no optional field switched on, so the header holds the eleven fixed
  // labels. The blank in front of 推广量 belongs to the label and must reach the file unchanged.
  std::vector<ColumnHeader> columns = StartColumns();
  EXPECT_EQ(CsvHeaderLine(columns), Gbk("\"商品标题\",\"图片地址\",\"商品价格\",\"卖家昵称\",\"商品佣金\",\"佣金比率\","
                                        "\" 推广量\",\"已支佣金\",\"商品网址\",\"店铺网址\",\"推广链接\"\r\n"));
  ApplyFieldBox(columns, Gbk("30天售出"), true);
  ApplyFieldBox(columns, Gbk("  好评率"), true);
  ApplyFieldBox(columns, Gbk("店铺推广"), true);
  EXPECT_EQ(CsvHeaderLine(columns), Gbk("\"商品标题\",\"图片地址\",\"商品价格\",\"卖家昵称\",\"商品佣金\",\"佣金比率\","
                                        "\" 推广量\",\"已支佣金\",\"商品网址\",\"店铺网址\",\"推广链接\","
                                        "\"30天售出\",\"  好评率\",\"店铺推广\"\r\n"));
}

// The cells of a row are chosen by the same columns as the header, not by whether a cell holds
// text. Otherwise an empty cell would pull later values under the wrong label.
TEST(CsvWriterTest, RowsWriteExactlyTheHeadersColumnsWithQuotesMended) {
  std::vector<ColumnHeader> columns = StartColumns();
  ApplyFieldBox(columns, Gbk("30天售出"), true);
  ApplyFieldBox(columns, Gbk("店铺名称"), true);

  ItemRow row = MakeRow(1);
  row.cells[ItemField::Title] = "say \"hi\", ok";  // fixed field: quotes doubled
  row.cells[ItemField::Price].clear();
  row.cells[ItemField::SoldIn30Days].clear();                 // on, empty: an empty cell keeps the columns in place
  row.cells[ItemField::ShopName] = "shop \"best\"";           // on: quotes become single quotes
  row.cells[ItemField::Description] = "off field with text";  // off: not written

  const std::string line = CsvRowLine(row, columns);
  // Quotes are treated differently by kind of field: in the fixed title say "hi" becomes say
  // ""hi"", while in the optional shop name "best" becomes 'best'. The empty price and the empty
  // sales cell both appear as a pair of quotes.
  EXPECT_EQ(line, "\"say \"\"hi\"\", ok\",\"" + row.cells[ItemField::PictureUrl] + "\",\"\",\"" +
                      row.cells[ItemField::SellerNick] + "\",\"" + row.cells[ItemField::Commission] + "\",\"" +
                      row.cells[ItemField::CommissionRate] + "\",\"" + row.cells[ItemField::PromotionCount] + "\",\"" +
                      row.cells[ItemField::CommissionPaid] + "\",\"" + row.cells[ItemField::ItemUrl] + "\",\"" +
                      row.cells[ItemField::ShopUrl] + "\",\"" + row.cells[ItemField::PromotionLink] +
                      "\",\"\",\"shop 'best'\"\r\n");

  // A row whose optional cells are all empty, with no field on: eleven cells.
  const std::string plain = CsvRowLine(MakeRow(2), StartColumns());
  // Counts the separators between cells and starts at 1, since ten separators stand between eleven
  // cells.
  std::size_t cells = 1;
  for (std::size_t pos = plain.find("\",\""); pos != std::string::npos; pos = plain.find("\",\"", pos + 1)) ++cells;
  EXPECT_EQ(cells, 11u);
}

TEST(CsvWriterTest, EmptyExportIsTheHeaderOnly) {
  std::ostringstream out;
  WriteCsvFile(out, {}, StartColumns(), {});
  EXPECT_EQ(out.str(), CsvHeaderLine(StartColumns()));
}

TEST(CsvWriterTest, ApiOnlyFieldsOffLeaveTheExportAsBeforeAndOnCarryThem) {
  // Off (the default): a page-source row writes exactly the eleven fixed cells, as it always did.
  const ItemRow pageRow = MakeRow(3);
  const std::string before = CsvHeaderLine(StartColumns()) + CsvRowLine(pageRow, StartColumns());
  EXPECT_EQ(before, Gbk("\"商品标题\",\"图片地址\",\"商品价格\",\"卖家昵称\",\"商品佣金\",\"佣金比率\","
                        "\" 推广量\",\"已支佣金\",\"商品网址\",\"店铺网址\",\"推广链接\"\r\n") +
                        "\"" + pageRow.cells[ItemField::Title] + "\",\"" + pageRow.cells[ItemField::PictureUrl] +
                        "\",\"" + pageRow.cells[ItemField::Price] + "\",\"" + pageRow.cells[ItemField::SellerNick] +
                        "\",\"" + pageRow.cells[ItemField::Commission] + "\",\"" +
                        pageRow.cells[ItemField::CommissionRate] + "\",\"" + pageRow.cells[ItemField::PromotionCount] +
                        "\",\"" + pageRow.cells[ItemField::CommissionPaid] + "\",\"" +
                        pageRow.cells[ItemField::ItemUrl] + "\",\"" + pageRow.cells[ItemField::ShopUrl] + "\",\"" +
                        pageRow.cells[ItemField::PromotionLink] + "\"\r\n");
  std::ostringstream json;
  // The JSON writer gets no columns, so it is the empty cells of the row, not the switched-off
  // columns, that keep these keys out.
  WriteJsonFile(json, std::vector<ItemRow>{pageRow}, 1, {});
  EXPECT_EQ(json.str().find("coupon"), std::string::npos);
  EXPECT_EQ(json.str().find("tpwd"), std::string::npos);

  // On: the four fields follow the page fields in the header, the rows, JSON, XML and templates.
  std::vector<ColumnHeader> columns = StartColumns();
  for (ItemField f :
       {ItemField::CouponText, ItemField::CouponUrl, ItemField::PriceAfterCoupon, ItemField::SharePassword}) {
    // Fields are switched on through the caption of their box, as the other tests do with literal
    // text, so the caption must match the one known for the field.
    ApplyFieldBox(columns, Field(f).boxCaption, true);
  }
  ItemRow apiRow = MakeRow(4);
  apiRow.cells[ItemField::CouponText] = Gbk("满99元减10元");
  apiRow.cells[ItemField::CouponUrl] = "https://uland.example/coupon?id=4";
  apiRow.cells[ItemField::PriceAfterCoupon] = Gbk("89.00 元");
  apiRow.cells[ItemField::SharePassword] = Gbk("￥AbCd1234￥");
  EXPECT_NE(CsvHeaderLine(columns).find(Gbk("\"推广链接\",\"优惠券\",\"优惠券链接\",\"券后价\",\"淘口令\"\r\n")),
            std::string::npos);
  // The search begins at the last fixed cell and ends with the line break, so it proves both the
  // order of the four cells and that nothing stands between or behind them.
  EXPECT_NE(CsvRowLine(apiRow, columns)
                .find("\"" + apiRow.cells[ItemField::PromotionLink] + "\",\"" + Gbk("满99元减10元") +
                      "\",\"https://uland.example/coupon?id=4\",\"" + Gbk("89.00 元") + "\",\"" + Gbk("￥AbCd1234￥") +
                      "\"\r\n"),
            std::string::npos);
  std::ostringstream apiJson;
  // No switch is passed here either: the four keys appear because the cells hold text.
  WriteJsonFile(apiJson, std::vector<ItemRow>{apiRow}, 1, {});
  EXPECT_NE(
      apiJson.str().find("'click_url':'" + apiRow.cells[ItemField::PromotionLink] + "','coupon_info':'" +
                         Gbk("满99元减10元") + "','coupon_url':'https://uland.example/coupon?id=4','final_price':'" +
                         Gbk("89.00 元") + "','tpwd':'" + Gbk("￥AbCd1234￥") + "'}"),
      std::string::npos);
  std::ostringstream xml;
  std::string reason;
  ASSERT_TRUE(WriteXmlFile(xml, std::vector<ItemRow>{apiRow}, 1, {}, &reason)) << reason;
  EXPECT_NE(xml.str().find("<final_price>"), std::string::npos);
  EXPECT_NE(xml.str().find("<tpwd>"), std::string::npos);
  std::ostringstream custom;
  WriteCustomFile(custom, std::vector<ItemRow>{apiRow}, Gbk("$(券后价) $(淘口令) $(优惠券链接) $(优惠券)"), {});
  // A template decides the order itself; here the price comes first and the coupon text last,
  // unlike the order of the columns.
  EXPECT_EQ(custom.str(), Gbk("89.00 元 ￥AbCd1234￥ https://uland.example/coupon?id=4 满99元减10元\r\n"));
}

TEST(CsvWriterTest, HistoryFieldsOnAreExportedUnderTheirNames) {
  std::vector<ColumnHeader> columns = StartColumns();
  for (ItemField f : {ItemField::FirstSeen, ItemField::Change}) ApplyFieldBox(columns, Field(f).boxCaption, true);
  ItemRow row = MakeRow(5);
  // Plain text is enough here, since the writers put these cells out as they are and compute
  // nothing from them.
  row.cells[ItemField::FirstSeen] = "2026-12-16 08:47";
  row.cells[ItemField::Change] = Gbk("价格↓ 佣金比率↑");
  EXPECT_NE(CsvHeaderLine(columns).find(Gbk("\"推广链接\",\"首次采集\",\"变化\"\r\n")), std::string::npos);
  EXPECT_NE(CsvRowLine(row, columns).find(",\"2026-12-16 08:47\",\"" + Gbk("价格↓ 佣金比率↑") + "\"\r\n"),
            std::string::npos);
  std::ostringstream json;
  WriteJsonFile(json, std::vector<ItemRow>{row}, 1, {});
  EXPECT_NE(json.str().find("','first_seen':'2026-12-16 08:47','change':'" + Gbk("价格↓ 佣金比率↑") + "'}"),
            std::string::npos);
  std::ostringstream custom;
  WriteCustomFile(custom, std::vector<ItemRow>{row}, Gbk("$(首次采集)|$(变化)"), {});
  EXPECT_EQ(custom.str(), "2026-12-16 08:47|" + Gbk("价格↓ 佣金比率↑") + "\r\n");
}

// ---------------------------------------------------------------------- JSON

TEST(JsonWriterTest, EscapesOnlyWhatBreaksTheString) {
  // Strings in the file stand between single quotes, so double quotes, slashes and angle brackets
  // need no escape and must stay untouched.
  EXPECT_EQ(JsonEscape(Gbk("普通文字 and \"double\" quotes / <b>")), Gbk("普通文字 and \"double\" quotes / <b>"));
  EXPECT_EQ(JsonEscape("a\\b'c\r\nd\te\x01\x1f"), "a\\\\b\\'c\\r\\nd\\u0009e\\u0001\\u001F");
  // The second byte of 乗 is a backslash: it belongs to the character.
  EXPECT_EQ(JsonEscape(Gbk("乗\\")), Gbk("乗") + "\\\\");
}

TEST(JsonWriterTest, LineLayoutWithAndWithoutRows) {
  std::ostringstream empty;
  WriteJsonFile(empty, {}, 0, {});
  EXPECT_EQ(empty.str(),
            "{'taobaoke_items_get_response':{'taobaoke_items':{'taobaoke_item':[]},'total_results':0}}\r\n");

  // A row made by hand with two cells filled shows the rule for both kinds of field: the eleven
  // fixed keys appear even with empty values, the optional ones only with text. The total of 9 is
  // again passed through, not counted.
  ItemRow row;
  row.cells[ItemField::Title] = "t";
  row.cells[ItemField::Location] = "loc";
  std::ostringstream one;
  WriteJsonFile(one, std::vector<ItemRow>{row}, 9, {});
  EXPECT_EQ(one.str(),
            "{'taobaoke_items_get_response':{'taobaoke_items':{'taobaoke_item':[{'title':'t','pic_url':'','price':'',"
            "'nick':'','commission':'','commission_rate':'','commission_num':'','commission_volume':'',"
            "'detail_url':'','shop_url':'','click_url':'','item_location':'loc'}]},'total_results':9}}\r\n");
}

// Mirrors JavaScript's encodeURIComponent, which leaves letters, digits and the listed marks alone
// and writes other bytes of the UTF-8 text as %XX in uppercase. Both sides must agree byte for
// byte for the comparison with node's output.
std::string PercentEncode(const std::string& utf8) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : utf8) {
    // isalnum is undefined for negative values other than EOF, and the shift for the first hex
    // digit needs a value from 0 to 255, so the byte is made unsigned first.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Returns what the command prints, read in blocks until the pipe ends. If the pipe cannot be
// opened the result is empty, which the caller sees as a mismatch.
std::string RunAndRead(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

class JsonNodeTest : public ScratchDirTest {};

TEST_F(JsonNodeTest, JavaScriptEngineReadsTheFileBack) {
  // Node is an optional tool for this test, so a machine without it skips the test instead of
  // failing.
  if (std::system("node --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";

  ItemRow hard = MakeRow(1);
  // The title combines an apostrophe, backslashes, a character whose second byte is a backslash
  // and one that needs four bytes in GB18030. An escape applied to single bytes would damage at
  // least one of them.
  hard.cells[ItemField::Title] = Gbk("it's a \\ back\\slash, \"quote\" 乗 😃");
  hard.cells[ItemField::Description] = "<p>line one\r\nline two\n\ttab\x01</p>";
  hard.cells[ItemField::Properties] = Gbk("颜色:红色");
  std::vector<ItemRow> rows = {hard, MakeRow(2), MakeRow(3), MakeRow(4), MakeRow(5)};

  const ExportOutcome outcome =
      ExportOrdinaryFiles(rows, StartColumns(), BuiltInOrdinaryFormats(), 2, PathOf("items.json"), 2);
  ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  // Five rows over 2 files give parts of 2, 2 and 1, so three files are read back.
  const std::vector<FilePart> parts = SplitRows(rows.size(), 2);
  ASSERT_EQ(outcome.files.size(), parts.size());

  const std::string script = PathOf("read.js");
  // The file is decoded as GB18030, which includes GBK and also covers the emoji. It is evaluated
  // as JavaScript because JSON.parse rejects strings in single quotes, and the added parentheses
  // make the leading brace an object instead of a block. Encoding the values keeps each one on a
  // single ASCII line.
  testing::WriteAll(script,
                    "const fs = require('fs');\n"
                    "const text = new TextDecoder('gb18030').decode(fs.readFileSync(process.argv[2]));\n"
                    "const data = eval('(' + text + ')');\n"
                    "const r = data.taobaoke_items_get_response;\n"
                    "console.log('total=' + r.total_results);\n"
                    "for (const item of r.taobaoke_items.taobaoke_item)\n"
                    "  for (const key of Object.keys(item)) console.log(key + '=' + encodeURIComponent(item[key]));\n");

  // Runs on across the files, so the second file is expected to begin with the row behind the last
  // one of the first file.
  std::size_t next = 0;
  for (std::size_t file = 0; file < parts.size(); ++file) {
    std::string fileExpected = "total=" + std::to_string(rows.size()) + "\n";
    for (std::size_t i = 0; i < parts[file].count; ++i, ++next) {
      for (ItemField f : AllFields()) {
        const std::string& cell = rows[next].cells[f];
        // Repeats the writer's rule: an empty optional field has no key, an empty fixed field
        // does. The fields are visited in the order in which their keys are written, which
        // Object.keys preserves.
        if (f >= kFirstOptionalField && cell.empty()) continue;
        fileExpected += Field(f).key + "=" + PercentEncode(Utf8FromGbk(cell)) + "\n";
      }
    }
    // Error output is merged in, so a syntax error in the exported file appears in the failure
    // message instead of an unexplained empty result.
    EXPECT_EQ(RunAndRead("node " + script + " " + outcome.files[file] + " 2>&1"), fileExpected);
  }
}

// -------------------------------------------------------------------- custom

TEST(CustomWriterTest, BlocksJoinedByCrLfWithOneAfterTheLast) {
  std::ostringstream out;
  // The sales field is empty in these rows, so its variable disappears and the blank in front of
  // it remains at the end of the line. The line break inside the template is kept, apart from the
  // one that ends each block.
  WriteCustomFile(out, MakeRows(2), Gbk("名称 $(商品标题)\r\n价格 $(商品价格) $(30天售出)"), {});
  const std::vector<ItemRow> rows = MakeRows(2);
  EXPECT_EQ(out.str(), Gbk("名称 ") + rows[0].cells[ItemField::Title] + "\r\n" + Gbk("价格 ") +
                           rows[0].cells[ItemField::Price] + " \r\n" + Gbk("名称 ") + rows[1].cells[ItemField::Title] +
                           "\r\n" + Gbk("价格 ") + rows[1].cells[ItemField::Price] + " \r\n");

  // Without rows nothing is written, not even a line break, unlike CSV with its header or JSON
  // with its empty frame.
  std::ostringstream empty;
  WriteCustomFile(empty, {}, "x", {});
  EXPECT_EQ(empty.str(), "");
}

}  // namespace
}  // namespace quellix
