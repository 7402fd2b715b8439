/*
 * Runs RunTaobaoCollection against canned pages and checks the sink calls, the requests, the run
 * log, the CSV file and the pictures. A test serves pages under the exact request addresses and
 * fills input_, then starts the run and compares the returned result with what the sink and the
 * fetcher recorded. The run and the fake fetcher share one set of stop flags, so a callback that
 * sets a flag during a run reaches both. The written file is decoded from UTF-16 here, which lets
 * expected values stand as UTF-8 literals. Two plain tests at the end cover address splitting and
 * base paths.
 */
#include "core/taobao/TaobaoRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "TaobaoTestSupport.h"
#include "core/settings/Hosts.h"
#include "core/taobao/TaobaoItem.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using test::FakeFetcher;
using test::Fixture;
using test::ReadFile;
using test::ToolPage;

// Records what the run reported.
class RecordingSink : public TaobaoRunSink {
 public:
  void RunStarted(int total) override { events.push_back("started " + std::to_string(total)); }
  void RowAdded(std::size_t index, const AssistantRow& row) override {
    events.push_back("added " + std::to_string(index));
    added.push_back(row);
  }
  void RowConverted(std::size_t index, const AssistantRow& row) override {
    events.push_back("converted " + std::to_string(index));
    converted.push_back(row);
  }
  void Progress(int done, int total) override {
    events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
  }
  void RunFinished(const TaobaoRunResult& result) override {
    events.push_back("finished");
    finished = result;
  }

  // One list for all kinds of calls, so that a test can compare their order as well as their
  // number.
  std::vector<std::string> events;
  // Rows as they were at RowAdded, with plain cell values. The rows in converted already carry the
  // quoting of the file.
  std::vector<AssistantRow> added;
  std::vector<AssistantRow> converted;
  TaobaoRunResult finished;
};

// The file's text back as UTF-8, after checking the mark.
std::string FileTextUtf8(const std::string& path) {
  // The mark FF FE says that the low byte of each unit comes first.
  const std::string data = ReadFile(path);
  EXPECT_TRUE(data.starts_with("\xFF\xFE"));
  EXPECT_EQ(data.size() % 2, 0u);
  std::u16string units;
  // Starts behind the two bytes of the mark. The bytes 9D 5B become 0x5B9D. The casts to unsigned
  // char matter where char is signed: 0x9D would otherwise widen to a negative number and its sign
  // bits would overwrite the high byte.
  for (std::size_t i = 2; i + 1 < data.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(data[i]) | static_cast<unsigned char>(data[i + 1]) << 8);
  }
  std::string utf8;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // Joins a surrogate pair and steps over its second unit. For D83D DE00 this gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes, as for U+00A0: 0xC0 | 2 gives C2, and 0x80 | 0x20 gives A0.
      utf8 += static_cast<char>(0xC0 | c >> 6);
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes, as for U+4E2D, which becomes E4 B8 AD.
      utf8 += static_cast<char>(0xE0 | c >> 12);
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | c >> 18);
      utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

// Cuts at CR LF pairs and drops them. A lone LF stays inside its line, which is how a quoted
// description with a line break still counts as part of one row. Text behind the last pair is not
// returned but fails the check below.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line ends with CR LF";
  return lines;
}

// Holds everything one run needs. The sink and the fetcher keep their records from one Run() to
// the next, so a test with several runs has to clear them or count across them.
class TaobaoRunTest : public test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    hosts_.SetAll("sample.test:1");
    // Lets the fake answer with empty text once a stop is set, using the same flags that the run
    // receives.
    fetcher_.stop = &control_;
    // A base path without an extension: the run puts the table at items.csv and the pictures in
    // the folder items beside it.
    input_.basePath = PathOf("items");
  }
  // Builds the key under which a page must be stored. The host has to equal the one given to
  // hosts_, because an address that differs in any character finds no page and gets empty text.
  std::string UrlFor(const std::string& id) const { return ItemRequestUrl("sample.test:1", id); }
  void Serve(const std::string& id, const std::string& xmlUtf8) { fetcher_.pages[UrlFor(id)] = ToolPage(xmlUtf8); }
  static std::string Item(const std::string& bodyUtf8) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item>" + bodyUtf8 +
           "</item></item_get_response>";
  }
  TaobaoRunResult Run() { return RunTaobaoCollection(input_, fetcher_, hosts_, control_, sink_); }

  Hosts hosts_;
  FakeFetcher fetcher_;
  StopFlags control_;
  RecordingSink sink_;
  TaobaoRunInput input_;
};

TEST_F(TaobaoRunTest, AnAddressWithoutItemNumberGivesNoRow) {
  Serve("101", Item("<title>first</title><pic_url>http://img.test/a/one.jpg</pic_url>"));
  // This item has no picture address, so the picture request for its row consists of the suffix
  // "_310x310.jpg" alone and gets empty text.
  Serve("303", Item("<title>third</title><stuff_status>new</stuff_status>"));
  fetcher_.pages["http://img.test/a/one.jpg_310x310.jpg"] = "JPEG";
  input_.addresses = {"http://item.test/item.htm?id=101", "http://item.test/item.htm?spm=2",
                      "http://item.test/item.htm?id=303&x=1"};

  const TaobaoRunResult result = Run();
  // Row indexes count rows, not addresses: the third address gives row 1. The second address
  // causes no event, so the last progress is 2/3 although three addresses were taken.
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"started 3", "added 0", "converted 0", "progress 1/3", "added 1",
                                                    "converted 1", "progress 2/3", "finished"}));
  EXPECT_EQ(result.taken, 3);
  EXPECT_EQ(result.linesWritten, 2);
  EXPECT_TRUE(result.AnyRowAdded());
  EXPECT_FALSE(result.stopped);
  EXPECT_FALSE(result.fileError.has_value());
  ASSERT_EQ(result.rows.size(), 2u);
  // At RowAdded the picture cell still holds the address from the item. The conversion replaces it
  // with the picture's name, as the file check below shows.
  EXPECT_EQ(sink_.added[0].Cell(kColPicture), "http://img.test/a/one.jpg");
  EXPECT_EQ(sink_.converted, result.rows);
  EXPECT_EQ(sink_.finished.rows, result.rows);

  EXPECT_EQ(result.csvPath, PathOf("items.csv"));
  const std::vector<std::string> lines = SplitCrLf(FileTextUtf8(result.csvPath));
  ASSERT_EQ(lines.size(), 3u);
  // The header text brings its own CR LF, which SplitCrLf has removed from lines[0], so the last
  // two bytes are cut here too.
  EXPECT_EQ(lines[0], Utf8FromGbk(AssistantCsvHeader().substr(0, AssistantCsvHeader().size() - 2)));
  EXPECT_TRUE(lines[0].starts_with("宝贝名称\t宝贝类目\t"));
  EXPECT_TRUE(lines[1].starts_with("\"first\"\t"));
  EXPECT_NE(lines[1].find("\t\"httpimgtestaonejpg:0:0:|;\"\t"), std::string::npos);
  EXPECT_TRUE(lines[2].starts_with("\"third\"\t\t\t0\t"));
  EXPECT_EQ(ReadFile(dir_ / "items" / "httpimgtestaonejpg.tbi"), "JPEG");
  // Two item requests, each answered at once, and one picture per row.
  EXPECT_EQ(fetcher_.requests, (std::vector<std::string>{UrlFor("101"), "http://img.test/a/one.jpg_310x310.jpg",
                                                         UrlFor("303"), "_310x310.jpg"}));
}

TEST_F(TaobaoRunTest, AnUnknownItemGivesNoRowAndIsLogged) {
  fetcher_.pages[UrlFor("404")] = ToolPage(Fixture("item-unknown.xml"));
  Serve("5", Item("<title>five</title><pic_url>http://img.test/none.jpg</pic_url>"));
  input_.addresses = {"?id=404", "no number here", "?id=5"};
  const TaobaoRunResult result = Run();
  ASSERT_EQ(result.rows.size(), 1u);
  const std::vector<std::string> lines = SplitCrLf(FileTextUtf8(result.csvPath));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].starts_with("\"five\"\t"));

  const std::vector<RunLogEntry> log = result.log.Entries();
  ASSERT_EQ(log.size(), 3u);
  // Log entries number the addresses from 1 in list order, including those that give no row.
  EXPECT_EQ(log[0].item, 1);
  EXPECT_EQ(log[0].step, RunStep::ItemAnswer);
  EXPECT_EQ(log[0].failure, RunFailure::UnknownItem);
  EXPECT_EQ(log[1].item, 2);
  EXPECT_EQ(log[1].failure, RunFailure::NoItemId);
  EXPECT_EQ(log[1].address, "no number here");
  // The row of item 3 has no picture address that answers.
  EXPECT_EQ(log[2].item, 3);
  EXPECT_EQ(log[2].step, RunStep::Picture);
  EXPECT_EQ(result.log.Summary(),
            "3 items, 1 item answer unknown item, 1 address without an item id, 1 picture failed");
}

TEST_F(TaobaoRunTest, HtmlEntitiesAndUtf8InTitlesComeThrough) {
  fetcher_.pages[UrlFor("8")] = ToolPage(Fixture("item-with-html-entities.xml"));
  input_.addresses = {"?id=8"};
  const TaobaoRunResult result = Run();
  ASSERT_EQ(result.rows.size(), 1u);
  ASSERT_EQ(sink_.added.size(), 1u);
  // Cell counts columns from 1, so Cell(1) is the title. In the added row it is still unquoted,
  // while the cells of result.rows below have quotes around them.
  EXPECT_EQ(Utf8FromGbk(sink_.added[0].Cell(1)), "支持utf-8的读卡器 & 线");
  const std::string props = Utf8FromGbk(result.rows[0].Cell(27));
  EXPECT_EQ(props, "\"尺寸≤10cm\u00A0价格¥5 <b> 中\"");
  // The inner quotes are doubled and the field is enclosed, so a value that ends in a quote ends
  // in three.
  EXPECT_EQ(Utf8FromGbk(result.rows[0].Cell(25)), "\"utf-8 \"\"说明\"\"\"");
}

// The file as the importer reads it: Python's csv module, tab-separated.
TEST_F(TaobaoRunTest, ValuesWithTabsQuotesAndLineBreaksStayInTheirColumns) {
  fetcher_.pages[UrlFor("9")] = ToolPage(Fixture("item-with-tabs-quotes-and-line-breaks.xml"));
  Serve("10", Item("<title>plain</title><num>2</num>"));
  input_.addresses = {"?id=9", "?id=10"};
  const TaobaoRunResult result = Run();
  ASSERT_EQ(result.rows.size(), 2u);
  // The values as the item answer gave them, before the file's quoting.
  const std::string expected = PathOf("expected.txt");
  {
    std::ofstream out(expected, std::ios::binary);
    // Writes records of the form "column value" ended by a NUL. The values contain tabs, quotes
    // and line breaks, so none of these could separate the records.
    for (int column : {1, 8, 25, 27}) out << column << " " << Utf8FromGbk(sink_.added[0].Cell(column)) << '\0';
  }
  // These three make sure that the fixture really holds the difficult characters. Without them the
  // test could pass on harmless values.
  ASSERT_NE(sink_.added[0].Cell(1).find('\t'), std::string::npos);
  ASSERT_NE(sink_.added[0].Cell(25).find('\n'), std::string::npos);
  ASSERT_NE(sink_.added[0].Cell(8).find('"'), std::string::npos);
  const std::string check = PathOf("check.py");
  {
    std::ofstream script(check);
    // The utf-16 codec uses the mark to find the byte order, and newline='' keeps line breaks
    // inside quoted fields as they are. Three rows are the header and the two items. The [:-1]
    // drops the empty piece behind the last NUL, and split(' ', 1) leaves blanks within a value
    // alone. Python lists count from 0, hence int(column) - 1.
    script << "import csv, sys\n"
              "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
              "    rows = list(csv.reader(f, delimiter='\\t'))\n"
              "assert len(rows) == 3, len(rows)\n"
              "for r in rows: assert len(r) == 45, (len(r), r)\n"
              "data = open(sys.argv[2], encoding='utf-8', newline='').read().split('\\0')[:-1]\n"
              "for item in data:\n"
              "    column, value = item.split(' ', 1)\n"
              "    assert rows[1][int(column) - 1] == value, (column, rows[1][int(column) - 1], value)\n"
              "assert rows[2][0] == 'plain' and rows[2][9] == '2', rows[2]\n";
  }
  // A failed assert makes the script exit with a nonzero status. The test needs python3 on the
  // search path and fails without it.
  EXPECT_EQ(std::system(("python3 '" + check + "' '" + result.csvPath + "' '" + expected + "'").c_str()), 0);
}

TEST_F(TaobaoRunTest, TheFullItemWithAProvinceAndAnEmptyCity) {
  fetcher_.pages[UrlFor("7")] = ToolPage(Fixture("item-full.xml"));
  // The same address twice gives two rows; repeated addresses are not merged.
  input_.addresses = {"?id=7", "?id=7"};
  input_.place = {Gbk("浙江"), ""};
  const TaobaoRunResult result = Run();
  ASSERT_EQ(result.rows.size(), 2u);
  for (const AssistantRow& row : result.rows) {
    EXPECT_EQ(row.Cell(kColProvince), Gbk("\"浙江\""));
    // An empty city is still written as a quoted field, unlike the empty third column checked
    // below, which has no quotes.
    EXPECT_EQ(row.Cell(kColCity), "\"\"");
    // The quotes inside the title doubled, as the importer reads a quoted field.
    EXPECT_EQ(Utf8FromGbk(row.Cell(kColTitle)), "\"测试\"\"宝贝\"\"😀\"");
    EXPECT_EQ(Utf8FromGbk(row.Cell(kColDescription)), "\"<p>第一行</p>\n第二行 & more\"");
  }
  // The title keeps its character outside GBK in the file, and the description spans two physical lines.
  const std::string text = FileTextUtf8(result.csvPath);
  const std::string header = Utf8FromGbk(AssistantCsvHeader());
  EXPECT_TRUE(text.starts_with(header + "\"测试\"\"宝贝\"\"😀\"\t50010850\t\t1\t\"浙江\"\t\"\"\t\"b\"\t128.00\t"));
  EXPECT_NE(text.find("\t\"<p>第一行</p>\n第二行 & more\"\t"), std::string::npos);
  EXPECT_EQ(SplitCrLf(FileTextUtf8(result.csvPath)).size(), 3u);  // CR LF only ends whole lines
}

TEST_F(TaobaoRunTest, StopDuringTheFirstAddressGivesTheHeaderOnly) {
  Serve("1", Item("<title>one</title>"));
  Serve("2", Item("<title>two</title>"));
  input_.addresses = {"?id=1", "?id=2"};
  // The callback runs before the fake looks at the stop flag, so already the first request gets
  // empty text.
  fetcher_.onRequest = [this](const std::string&) { control_.stopRequested = true; };
  const TaobaoRunResult result = Run();
  EXPECT_FALSE(result.AnyRowAdded());
  EXPECT_TRUE(result.stopped);
  // The stop does not shorten the tries for the address in progress; it keeps the run from going
  // on to the next one.
  EXPECT_EQ(fetcher_.CountOf(UrlFor("1")), kItemFetchTries);
  EXPECT_EQ(fetcher_.CountOf(UrlFor("2")), 0);
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"started 2", "finished"}));
  EXPECT_EQ(FileTextUtf8(result.csvPath), Utf8FromGbk(AssistantCsvHeader()));
}

TEST_F(TaobaoRunTest, StopAfterTheItemAnswerKeepsItsRowAndSkipsThePicture) {
  Serve("1", Item("<title>one</title><pic_url>http://img.test/p.jpg</pic_url>"));
  // The picture could be fetched, so the stop alone explains why the cell below keeps the address
  // instead of a picture name.
  fetcher_.pages["http://img.test/p.jpg_310x310.jpg"] = "JPEG";
  input_.addresses = {"?id=1", "?id=2"};
  class StopOnRow : public RecordingSink {
   public:
    explicit StopOnRow(StopFlags& flags) : flags_(flags) {}
    void RowAdded(std::size_t index, const AssistantRow& row) override {
      RecordingSink::RowAdded(index, row);
      // Set between the item answer and the picture request, after the base class has recorded the
      // row.
      flags_.stopRequested = true;
    }
    StopFlags& flags_;
  } sink(control_);
  // Called directly because Run() passes sink_.
  const TaobaoRunResult result = RunTaobaoCollection(input_, fetcher_, hosts_, control_, sink);
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.rows[0].Cell(kColPicture), "\"http://img.test/p.jpg\"");
  EXPECT_EQ(fetcher_.CountOf(UrlFor("2")), 0);
  EXPECT_EQ(SplitCrLf(FileTextUtf8(result.csvPath)).size(), 2u);
}

TEST_F(TaobaoRunTest, AnEmptyListWritesTheHeaderAndCreatesTheFolder) {
  const TaobaoRunResult result = Run();
  EXPECT_EQ(result.taken, 0);
  EXPECT_FALSE(result.AnyRowAdded());
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"started 0", "finished"}));
  EXPECT_EQ(FileTextUtf8(PathOf("items.csv")), Utf8FromGbk(AssistantCsvHeader()));
  EXPECT_TRUE(fs::is_directory(dir_ / "items"));
  EXPECT_TRUE(fetcher_.requests.empty());
}

TEST_F(TaobaoRunTest, LongListsAreCutAt128) {
  input_.addresses.assign(128, "no item number");
  // Positions 129 and 130. Both have pages to serve, so a run that went past the limit would show
  // up in the requests.
  input_.addresses.push_back("?id=129");
  input_.addresses.push_back("?id=130");
  Serve("129", Item("<title>beyond</title>"));
  Serve("130", Item("<title>beyond</title>"));
  const TaobaoRunResult result = Run();
  EXPECT_EQ(result.taken, 128);
  EXPECT_EQ(sink_.events.front(), "started 128");
  EXPECT_TRUE(fetcher_.requests.empty());
  EXPECT_FALSE(result.AnyRowAdded());

  // With one entry fewer, item 129 moves to position 128 and is taken, while item 130 is now at
  // 129 and still left out.
  input_.addresses.erase(input_.addresses.begin());
  const TaobaoRunResult second = Run();
  EXPECT_EQ(second.taken, 128);
  EXPECT_EQ(second.rows.size(), 1u);
  EXPECT_EQ(fetcher_.CountOf(UrlFor("129")), 1);
  EXPECT_EQ(fetcher_.CountOf(UrlFor("130")), 0);
}

TEST_F(TaobaoRunTest, AFileThatCannotBeWrittenIsReported) {
  Serve("1", Item("<title>one</title>"));
  input_.addresses = {"?id=1"};
  // The folder "missing" does not exist, so the table cannot be opened there. The row is collected
  // and reported all the same.
  input_.basePath = PathOf("missing/items");
  const TaobaoRunResult result = Run();
  EXPECT_TRUE(result.AnyRowAdded());
  ASSERT_TRUE(result.fileError.has_value());
  EXPECT_EQ(result.fileError->path, PathOf("missing/items.csv"));
  EXPECT_FALSE(result.fileError->reason.empty());
  ASSERT_TRUE(sink_.finished.fileError.has_value());
  EXPECT_EQ(sink_.finished.fileError->path, result.fileError->path);
  EXPECT_EQ(sink_.events.back(), "finished");
}

TEST_F(TaobaoRunTest, BadAnswersGiveNoRowAndNoHang) {
  // 20000 nested elements test the parser's depth, and the title of 11 << 20 = 11534336 characters
  // further down tests its size.
  std::string deep = "<r><item><title>x</title>";
  for (int i = 0; i < 20000; ++i) deep += "<a>";
  for (int i = 0; i < 20000; ++i) deep += "</a>";
  deep += "</item></r>";
  struct Case {
    std::string name;
    std::string page;
    std::size_t rows;
  };
  const Case cases[] = {
      {"one marker", "<html>^|^" + samplesite::HtmlEscape(Item("<title>t</title>")) + "</html>", 0},
      {"markers, no XML", "^|^<p>The item could not be found.</p>^|^", 0},
      {"markers around raw markup", "^|^" + Item("<title>t</title>") + "^|^", 0},
      {"XML that does not parse", ToolPage("<r><item><title>t</item></r>"), 0},
      {"deeply nested", ToolPage(deep), 0},
      {"huge", ToolPage(Item("<title>" + std::string(11 << 20, 'h') + "</title>")), 0},
      {"another order and extra elements", ToolPage(Fixture("item-reordered.xml")), 1},
  };
  for (const Case& c : cases) {
    fetcher_.pages[UrlFor("5")] = c.page;
    input_.addresses = {"?id=5"};
    const TaobaoRunResult result = Run();
    EXPECT_EQ(result.rows.size(), c.rows) << c.name;
    // A page that arrives but cannot be used is not asked for again, in contrast to the empty
    // answers in the stop test.
    EXPECT_EQ(fetcher_.CountOf(UrlFor("5")), 1) << c.name;
    // CountOf looks at the whole record, so it is emptied before the next case uses the same
    // address.
    fetcher_.requests.clear();
  }
}

TEST_F(TaobaoRunTest, BadAddressesAskNothing) {
  // Letters after id= do not count as an item number, and neither does an empty line. The two long
  // addresses have 3 << 20 = 3145728 characters each.
  input_.addresses = {"http://item.test/item.htm?id=abc", std::string(3 << 20, 'x'), "",
                      "http://item.test/item.htm?id=" + std::string(3 << 20, 'q')};
  const TaobaoRunResult result = Run();
  EXPECT_FALSE(result.AnyRowAdded());
  EXPECT_TRUE(fetcher_.requests.empty());
  EXPECT_FALSE(result.fileError.has_value());
}

TEST(SplitAddressLines, AsAnEditControlHoldsThem) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitAddressLines(""), Lines{});
  EXPECT_EQ(SplitAddressLines("a"), Lines{"a"});
  // A line break at the end closes the last line and does not open an empty one.
  EXPECT_EQ(SplitAddressLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitAddressLines("a\n\nb"), (Lines{"a", "", "b"}));
  // CR, LF and CR LF each end a line: a ends at the CR, b at the LF, and the CR LF then ends an
  // empty line.
  EXPECT_EQ(SplitAddressLines("a\rb\n\r\n"), (Lines{"a", "b", ""}));
  EXPECT_EQ(SplitAddressLines(" a \t\n"), Lines{" a \t"});
}

TEST(BasePathFromFileName, DropsTheExtension) {
  EXPECT_EQ(BasePathFromFileName("/tmp/out/items.csv"), "/tmp/out/items");
  // A dot in a folder name is not taken for the start of an extension.
  EXPECT_EQ(BasePathFromFileName("/tmp/out.d/items"), "/tmp/out.d/items");
  EXPECT_EQ(BasePathFromFileName("a.b.csv"), "a.b");
  // A name that begins with its only dot has no extension and stays whole.
  EXPECT_EQ(BasePathFromFileName("/tmp/.csv"), "/tmp/.csv");
}

}  // namespace
}  // namespace quellix
