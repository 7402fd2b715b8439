/*
 * Exercises the store that holds two lists of export formats, the ordinary ones and the
 * picture-text codes, together with a file count and two export settings. Many tests fill or edit
 * a store, save it into a ProfileFile, turn that into text, parse the text again and load a second
 * store to compare. Others start from hand-written profile text, so the handling of missing,
 * damaged or older keys is pinned down without relying on Save. Positions 0 to 2 belong to the
 * built-in entries in both lists, which is why the first entry added by a user is found at
 * position 3.
 */
#include "core/export/FormatStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "ExportTestSupport.h"
#include "core/export/SubstituteFields.h"
#include "core/text/ProfileFile.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

// Counts matches that do not overlap, since the search resumes behind the whole match. The
// searched text must not be empty: the position would then stop advancing and the loop would not
// end.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size())) ++n;
  return n;
}

// Saves the store, parses the text as a fresh file would be read, and loads it.
FormatStore RoundTrip(const FormatStore& store, std::string* fileText = nullptr) {
  // Handing the written profile straight to Load would hide anything the text form loses. Going
  // through Serialise and Parse shows whether line breaks, quotes and outer blanks survive as one
  // line per key.
  ProfileFile written;
  store.Save(written);
  ProfileFile read;
  read.Parse(written.Serialise());
  if (fileText) *fileText = written.Serialise();
  FormatStore loaded;
  loaded.Load(read);
  return loaded;
}

TEST(FormatStoreTest, FirstStartWithoutSectionGivesTheDefaults) {
  ProfileFile profile;
  profile.Parse("[Condition]\r\nm_key=x\r\n");
  FormatStore store;
  // The store is filled before loading so that the test tells replacing from appending. If Load
  // kept the old content, there would be four formats and a file count of 5 instead of three
  // formats and 1.
  store.AddOrdinaryFormat({"txt", "", "x"});
  store.SetFileCount(5);
  store.Load(profile);

  ASSERT_EQ(store.OrdinaryFormats().size(), 3u);
  EXPECT_EQ(store.OrdinaryFormats()[0].name, "XML");
  EXPECT_EQ(store.OrdinaryFormats()[1].name, "CSV");
  EXPECT_EQ(store.OrdinaryFormats()[2].name, "JSON");
  EXPECT_EQ(store.OrdinaryFormats()[0].description, Gbk("至于怎么使用该格式,你自己看着办吧,哟嚯嚯嚯嚯！"));
  ASSERT_EQ(store.PictureTextCodes().size(), 3u);
  EXPECT_EQ(store.PictureTextCodes()[0].name, Gbk("默认代码1"));
  EXPECT_EQ(store.PictureTextCodes()[1].description, Gbk("阿里妈妈推广代码获取页面的图文形式二"));
  EXPECT_EQ(store.PictureTextCodes()[2].name, Gbk("默认代码3"));
  EXPECT_EQ(store.PictureTextCodes(), DefaultPictureTextCodes());
  EXPECT_EQ(store.FileCount(), 1);
}

TEST(FormatStoreTest, BuiltInSampleTemplates) {
  const std::vector<ExportFormat>& formats = BuiltInOrdinaryFormats();
  const std::string& xml = formats[0].templateText;
  // Calling rfind with position 0 can match only at the very start, so a result of 0 means that
  // the text begins with this piece.
  EXPECT_EQ(xml.rfind(Gbk("<taobaoke_item><title>$(商品标题)</title><pic_url>$(图片地址)</pic_url>"), 0), 0u);
  EXPECT_NE(xml.find(Gbk("<shop_click_url>$(店铺推广)</shop_click_url></taobaoke_item>")), std::string::npos);
  // The XML sample holds no blank at all, neither between elements nor inside a variable name. The
  // CSV sample below differs: some of its variables carry leading blanks.
  EXPECT_EQ(xml.find(' '), std::string::npos);

  const std::string& csv = formats[1].templateText;
  EXPECT_EQ(csv.rfind(Gbk("\"$(商品标题)\",\"$(图片地址)\",\"$(商品价格)\""), 0), 0u);
  // The blank inside "$( 推广量)" and the two inside "$(  好评率)" are part of the field labels, which
  // the CSV header shows with the same blanks. Trimming them here would make the variable name
  // differ from the label.
  EXPECT_NE(csv.find(Gbk("\"$(佣金比率)\",\"$( 推广量)\",\"$(已支佣金)\"")), std::string::npos);
  EXPECT_NE(csv.find(Gbk("\"$(掌柜信用)\"")), std::string::npos);
  EXPECT_NE(csv.find(Gbk("\"$(  好评率)\"")), std::string::npos);
  // 23 commas separate 24 cells, so a field added to or dropped from the sample changes this
  // number.
  EXPECT_EQ(Count(csv, ","), 23u);

  const std::string& json = formats[2].templateText;
  EXPECT_EQ(json.rfind(Gbk("{'title':'$(商品标题)','pic_url':'$(图片地址)'"), 0), 0u);
  EXPECT_NE(json.find(Gbk("'shop_click_url':'$(店铺推广)'}")), std::string::npos);
}

TEST(FormatStoreTest, DefaultCodesAreSingleLineHtmlOpeningLinksInANewWindow) {
  for (const ExportFormat& code : DefaultPictureTextCodes()) {
    // Names and templates are GBK bytes; the trace is converted so that a failure message reads
    // correctly as UTF-8.
    SCOPED_TRACE(Utf8FromGbk(code.name));
    const std::string& html = code.templateText;
    EXPECT_EQ(html.find_first_of("\r\n"), std::string::npos);
    // Without this check a code with no link at all would pass the next comparison as 0 equals 0.
    EXPECT_GT(Count(html, "<a "), 0u);
    EXPECT_EQ(Count(html, "<a "), Count(html, "target=\"_blank\""));
    EXPECT_NE(html.find(Gbk("$(推广链接)")), std::string::npos);
    EXPECT_NE(html.find(Gbk("$(商品标题)")), std::string::npos);
    EXPECT_NE(html.find(Gbk("$(商品价格)")), std::string::npos);
    EXPECT_TRUE(IsValidGbk(html));
  }
  const std::vector<ExportFormat>& codes = DefaultPictureTextCodes();
  EXPECT_NE(codes[0].templateText.find(Gbk("$(图片地址)_sum.jpg")), std::string::npos);
  EXPECT_NE(codes[0].templateText.find("<img src=\"" + BuyItemPicture() + "\""), std::string::npos);
  EXPECT_NE(codes[0].templateText.find(Gbk(">进入店铺</a>")), std::string::npos);
  EXPECT_NE(codes[0].templateText.find("width:270px"), std::string::npos);
  EXPECT_NE(codes[1].templateText.find("<img src=\"" + BuyItemPicture() + "\""), std::string::npos);
  EXPECT_NE(codes[1].templateText.find(Gbk(">进入店铺</a>")), std::string::npos);
  EXPECT_NE(codes[1].templateText.find("width:200px"), std::string::npos);
  const std::string& rich = codes[2].templateText;
  EXPECT_NE(rich.find(Gbk("$(图片地址)_310x310.jpg")), std::string::npos);
  EXPECT_NE(rich.find(Gbk("30天售出 <b>$(30天售出)</b>")), std::string::npos);
  EXPECT_NE(rich.find(Gbk("<img src=\"$(掌柜信用)\"")), std::string::npos);
  EXPECT_NE(rich.find(Gbk("href=\"$(店铺推广)\" target=\"_blank\">$(卖家昵称)</a>")), std::string::npos);
  EXPECT_NE(rich.find("<a href=\"" + Gbk("$(推广链接)") + "\" target=\"_blank\"><img src=\"" + BuyItemPicture()),
            std::string::npos);
  EXPECT_NE(rich.find("<a href=\"" + Gbk("$(店铺推广)") + "\" target=\"_blank\"><img src=\"" + VisitShopPicture()),
            std::string::npos);

  // Filled in Snippet mode, no variable is left.
  const std::string filled = SubstituteFields(rich, testing::MakeRow(1), SubstitutionMode::Snippet);
  // An unknown or misspelt variable in the template would show up here as a leftover "$(".
  EXPECT_EQ(filled.find("$("), std::string::npos);
}

// Every address in the default codes is a field of the row or a picture
// written into the code: published snippets load nothing from any other site.
TEST(FormatStoreTest, DefaultCodesLinkOnlyToTheRowAndCarryTheirPictures) {
  for (const ExportFormat& code : DefaultPictureTextCodes()) {
    SCOPED_TRACE(Utf8FromGbk(code.name));
    const std::string& html = code.templateText;
    std::size_t addresses = 0;
    // The leading blank makes sure a whole attribute name is matched, not the tail of a longer one
    // such as data-src.
    for (const std::string attribute : {" src=\"", " href=\""}) {
      for (std::size_t pos = html.find(attribute); pos != std::string::npos; pos = html.find(attribute, pos + 1)) {
        const std::size_t start = pos + attribute.size();
        // The value runs from behind the opening quote up to the next double quote, which is why
        // the inlined pictures must not contain one themselves.
        const std::string value = html.substr(start, html.find('"', start) - start);
        SCOPED_TRACE(value);
        ++addresses;
        // Text may follow the variable, so $(图片地址)_310x310.jpg counts as a field address. What
        // matters is that the address starts with the row's own value.
        const bool field = value.rfind("$(", 0) == 0 && value.find(')') != std::string::npos;
        // An inlined picture is accepted as an image source only; the same text as a link target
        // would fail.
        const bool inlinePicture = attribute == " src=\"" && (value == BuyItemPicture() || value == VisitShopPicture());
        EXPECT_TRUE(field || inlinePicture);
      }
    }
    // Guards against a search that finds nothing: the loop above would then pass without having
    // checked a single address.
    EXPECT_GE(addresses, 5u);
  }
  // The pictures are SVG buttons with their captions, percent-encoded into
  // ASCII that holds neither a blank, a quote nor a field variable.
  for (const auto& [address, caption] :
       {std::pair{BuyItemPicture(), "立即购买"}, std::pair{VisitShopPicture(), "进入店铺"}}) {
    ASSERT_EQ(address.rfind("data:image/svg+xml,%3Csvg%20", 0), 0u);
    EXPECT_EQ(address.find_first_of(" \"<>$#\x80"), std::string::npos);
    // Bytes from 0x80 up fail whether char is signed or not: as negative values they are below the
    // blank, as positive ones they are above 0x7F.
    EXPECT_TRUE(std::all_of(address.begin(), address.end(), [](char c) { return c > ' ' && c < 0x7F; }));
    std::string decoded;
    for (std::size_t i = 0; i < address.size(); ++i) {
      // Decodes one %XX group, for example %3C into "<". The index moves by two here and by one
      // more in the loop header, so all three characters are consumed.
      if (address[i] == '%' && i + 2 < address.size()) {
        decoded += static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += address[i];
      }
    }
    // The caption is a UTF-8 literal and is compared with the decoded bytes, so the pictures must
    // hold their text in UTF-8 although the templates around them are GBK.
    EXPECT_NE(decoded.find(std::string(">") + caption + "</text></svg>"), std::string::npos) << decoded;
  }
  EXPECT_NE(BuyItemPicture(), VisitShopPicture());
}

TEST(FormatStoreTest, RoundTripKeepsBothListsWithTheirLineBreaks) {
  FormatStore store;
  store.AddOrdinaryFormat({"txt", Gbk("两行"), Gbk("第一行 $(商品标题)\r\n第二行 $(商品价格)")});
  // Blanks around the name and quotes around the values are what a profile reader could trim or
  // strip. The comparison of position 4 below fails if that happens.
  store.AddOrdinaryFormat({" sql ", "\"quoted desc\"", "\"starts and ends with a quote\""});
  store.AddOrdinaryFormat({"mark", "", "a" + std::string(kOrdinaryLineBreakMarker) + "b"});
  store.AddPictureTextCode({Gbk("我的代码"), "", "<p>\r\n$(x)\r\n</p>\r\n"});
  store.AddPictureTextCode({"hash", "", "x#13#10y"});
  store.SetFileCount(7);

  std::string fileText;
  const FormatStore loaded = RoundTrip(store, &fileText);

  // The three built-ins come first, so three added formats give 6 entries and two added codes give
  // 5.
  ASSERT_EQ(loaded.OrdinaryFormats().size(), 6u);
  EXPECT_EQ(loaded.OrdinaryFormats()[3], store.OrdinaryFormats()[3]);
  EXPECT_EQ(loaded.OrdinaryFormats()[4], store.OrdinaryFormats()[4]);
  // A template holding the marker comes back with a line break in its place.
  EXPECT_EQ(loaded.OrdinaryFormats()[5].templateText, "a\r\nb");
  ASSERT_EQ(loaded.PictureTextCodes().size(), 5u);
  EXPECT_EQ(loaded.PictureTextCodes()[3], store.PictureTextCodes()[3]);
  EXPECT_EQ(loaded.PictureTextCodes()[4].templateText, "x\r\ny");
  EXPECT_EQ(loaded.FileCount(), 7);

  // Every value is one line; the exact keys are used.
  EXPECT_NE(fileText.find("[SetSave]\r\nlist1_size=6\r\nsize1=7\r\n"), std::string::npos);
  // The two lists use different markers for a line break: #CRLF# in ordinary templates, #13#10 in
  // picture-text codes. Mixing them up would leave the marker as plain text after loading.
  EXPECT_NE(
      fileText.find("list1_format_3=" + Gbk("第一行 $(商品标题)") + "#CRLF#" + Gbk("第二行 $(商品价格)") + "\r\n"),
      std::string::npos);
  EXPECT_EQ(fileText.find("quellix.org"), std::string::npos);
  EXPECT_NE(fileText.find("list2_format_3=<p>#13#10$(x)#13#10</p>#13#10\r\n"), std::string::npos);
  // The stored size counts the default codes too, 3 + 2 here, because unlike the built-in ordinary
  // formats they are written to the file.
  EXPECT_NE(fileText.find("list2_size=5\r\n"), std::string::npos);
  EXPECT_NE(fileText.find("list2_name_0=" + Gbk("默认代码1") + "\r\n"), std::string::npos);
  // The built-ins are never written.
  EXPECT_EQ(fileText.find("list1_name_0"), std::string::npos);
  EXPECT_EQ(fileText.find("list1_name_2"), std::string::npos);
}

// config.ini of version 2.0 wrote a web address for each line break of an
// ordinary template; such files load as before and are saved with the new marker.
TEST(FormatStoreTest, FormerLineBreakMarkerStillReads) {
  // The first template ends with the marker and the second mixes the former and the present one,
  // so replacing just the first match or just one kind of marker would be noticed.
  ProfileFile profile;
  profile.Parse("[SetSave]\r\nlist1_size=5\r\nlist1_name_3=txt\r\nlist1_format_3=a" +
                std::string(kFormerOrdinaryLineBreakMarker) + "b" + std::string(kFormerOrdinaryLineBreakMarker) +
                "\r\nlist1_name_4=mixed\r\nlist1_format_4=x" + std::string(kFormerOrdinaryLineBreakMarker) +
                "y#CRLF#z\r\n"
                "list2_size=1\r\nlist2_name_0=c\r\nlist2_format_0=" +
                std::string(kFormerOrdinaryLineBreakMarker) + "\r\n");
  FormatStore store;
  store.Load(profile);
  ASSERT_EQ(store.OrdinaryFormats().size(), 5u);
  EXPECT_EQ(store.OrdinaryFormats()[3].templateText, "a\r\nb\r\n");
  EXPECT_EQ(store.OrdinaryFormats()[4].templateText, "x\r\ny\r\nz");
  // Picture-text codes never used the address: theirs stays as written.
  EXPECT_EQ(store.PictureTextCodes()[0].templateText, kFormerOrdinaryLineBreakMarker);

  std::string fileText;
  const FormatStore again = RoundTrip(store, &fileText);
  // Saving and loading again must change nothing in the loaded formats, even though the text in
  // the file now uses the other marker.
  EXPECT_EQ(again.OrdinaryFormats(), store.OrdinaryFormats());
  EXPECT_NE(fileText.find("list1_format_3=a#CRLF#b#CRLF#\r\n"), std::string::npos);
}

// 2.0 stored its three default codes although nobody edited them; they
// hot-link pictures from a site that is not the project's. Unedited ones give
// way to the present defaults, edited and own codes stay as the user wrote them.
TEST(FormatStoreTest, UneditedDefaultCodesOfVersion2AreRenewed) {
  ProfileFile profile;
  profile.Parse(testing::ReadAll(quellix::testing::TestDataDir() + "/export/config-2.0-stored-defaults.ini"));
  FormatStore store;
  store.Load(profile);
  const std::vector<ExportFormat>& codes = store.PictureTextCodes();
  ASSERT_EQ(codes.size(), 4u);
  EXPECT_EQ(codes[0], DefaultPictureTextCodes()[0]);
  EXPECT_EQ(codes[2], DefaultPictureTextCodes()[2]);
  // Reads the profile rather than the store: this shows that the stored texts really equal the
  // former defaults, and that loading replaced them in the store without altering the profile.
  EXPECT_EQ(profile.ReadString("SetSave", "list2_format_0", ""), FormerDefaultCodes()[0]);
  EXPECT_EQ(profile.ReadString("SetSave", "list2_format_2", ""), FormerDefaultCodes()[2]);
  // Edited: still the old address, with the user's width.
  EXPECT_EQ(codes[1].templateText, profile.ReadString("SetSave", "list2_format_1", ""));
  EXPECT_NE(codes[1].templateText.find("width:220px"), std::string::npos);
  EXPECT_NE(codes[1].templateText.find("http://www.quellix.org"), std::string::npos);
  EXPECT_EQ(codes[3].templateText, "<a href=\"http://www.quellix.org\">" + Gbk("$(商品标题)") +
                                       "</a>\r\n<img src=\"http://www.quellix.org/images/buy_item.gif\" />");
  // The ordinary format in the same file is unaffected by the renewal and still gets its line
  // break back.
  EXPECT_EQ(store.OrdinaryFormats()[3].templateText, Gbk("$(商品标题)") + "\r\n" + Gbk("$(商品价格)"));
}

// A single marker stands for any kind of line break, so the kind is not kept: "\n" and "\r" alone
// both return as "\r\n".
TEST(FormatStoreTest, LoneLineBreaksComeBackAsCrLf) {
  FormatStore store;
  store.AddOrdinaryFormat({"txt", "", "a\nb\rc"});
  store.ReplacePictureTextCode(0, {"c", "", "x\ny"});
  const FormatStore loaded = RoundTrip(store);
  EXPECT_EQ(loaded.OrdinaryFormats()[3].templateText, "a\r\nb\r\nc");
  EXPECT_EQ(loaded.PictureTextCodes()[0].templateText, "x\r\ny");
}

// The stored size includes the three built-ins, so user formats begin only from a size of 4. With
// 3 or less the entry at position 3 is ignored, and the key list1_name_0 cannot rename a built-in.
TEST(FormatStoreTest, SizeOfThreeOrLessLoadsTheBuiltInsOnly) {
  for (const char* size : {"3", "2", "0", "-4"}) {
    SCOPED_TRACE(size);
    ProfileFile profile;
    profile.Parse(std::string("[SetSave]\r\nlist1_size=") + size +
                  "\r\nlist1_name_0=Evil\r\nlist1_name_3=txt\r\nlist1_format_3=x\r\n");
    FormatStore store;
    store.Load(profile);
    ASSERT_EQ(store.OrdinaryFormats().size(), 3u);
    EXPECT_EQ(store.OrdinaryFormats(), BuiltInOrdinaryFormats());
  }
}

// 2147483647 is the largest 32-bit int. Both lists stop at kMaxStoredFormats entries instead of
// growing to the size in the file, and the entries that do have keys or defaults still load.
TEST(FormatStoreTest, DamagedHugeSizesAreBounded) {
  ProfileFile profile;
  profile.Parse("[SetSave]\r\nlist1_size=2147483647\r\nlist2_size=2000000000\r\nlist1_name_3=txt\r\n");
  FormatStore store;
  store.Load(profile);
  ASSERT_EQ(store.OrdinaryFormats().size(), static_cast<std::size_t>(kMaxStoredFormats));
  EXPECT_EQ(store.OrdinaryFormats()[3].name, "txt");
  EXPECT_EQ(store.PictureTextCodes().size(), static_cast<std::size_t>(kMaxStoredFormats));
  EXPECT_EQ(store.PictureTextCodes()[0], DefaultPictureTextCodes()[0]);
}

TEST(FormatStoreTest, DeletedUserFormatStaysDeletedAlthoughItsKeysRemain) {
  FormatStore store;
  store.AddOrdinaryFormat({"one", "", "1"});
  store.AddOrdinaryFormat({"two", "", "2"});
  ProfileFile profile;
  store.Save(profile);

  EXPECT_FALSE(store.RemoveOrdinaryFormat(1));  // a built-in
  ASSERT_TRUE(store.RemoveOrdinaryFormat(3));
  // Saving into the same profile moves "two" from position 4 to 3 and lowers the size from 5 to 4,
  // but leaves the old keys of position 4 behind. The size alone therefore decides what exists
  // when loading.
  store.Save(profile);
  EXPECT_TRUE(profile.HasKey("SetSave", "list1_name_4"));

  FormatStore loaded;
  loaded.Load(profile);
  ASSERT_EQ(loaded.OrdinaryFormats().size(), 4u);
  EXPECT_EQ(loaded.OrdinaryFormats()[3].name, "two");
}

TEST(FormatStoreTest, EditedDefaultCodeIsStoredAndDefaultsFillOnlyMissingKeys) {
  FormatStore store;
  // A default code may be replaced but not removed, whereas a built-in ordinary format allows
  // neither.
  ASSERT_TRUE(store.ReplacePictureTextCode(1, {"mine", "desc", "<i>$(x)</i>"}));
  EXPECT_FALSE(store.RemovePictureTextCode(2));
  const FormatStore loaded = RoundTrip(store);
  EXPECT_EQ(loaded.PictureTextCodes()[1], (ExportFormat{"mine", "desc", "<i>$(x)</i>"}));

  ProfileFile partial;
  // Missing keys are filled one by one, not entry by entry: position 0 takes its name from the
  // file and its template from the default. Position 3 has no default behind it, so its missing
  // parts stay empty.
  partial.Parse("[SetSave]\r\nlist2_size=4\r\nlist2_name_0=renamed\r\nlist2_name_3=extra\r\n");
  FormatStore fromPartial;
  fromPartial.Load(partial);
  ASSERT_EQ(fromPartial.PictureTextCodes().size(), 4u);
  EXPECT_EQ(fromPartial.PictureTextCodes()[0].name, "renamed");
  EXPECT_EQ(fromPartial.PictureTextCodes()[0].templateText, DefaultPictureTextCodes()[0].templateText);
  EXPECT_EQ(fromPartial.PictureTextCodes()[3], (ExportFormat{"extra", "", ""}));
}

TEST(FormatStoreTest, EditingRules) {
  FormatStore store;
  // Both calls are refused for different reasons: position 0 is a built-in, and position 3 does
  // not exist until a format is added.
  EXPECT_FALSE(store.ReplaceOrdinaryFormat(0, {"x", "", ""}));
  EXPECT_FALSE(store.ReplaceOrdinaryFormat(3, {"x", "", ""}));
  store.AddOrdinaryFormat({"txt", "", "a"});
  EXPECT_TRUE(store.ReplaceOrdinaryFormat(3, {"txt2", "", "b"}));
  EXPECT_EQ(store.FindOrdinaryFormat("txt2"), 3u);
  EXPECT_EQ(store.FindOrdinaryFormat("CSV"), 1u);
  // Names are compared with their case, so "csv" does not find the built-in "CSV".
  EXPECT_FALSE(store.FindOrdinaryFormat("csv").has_value());
  EXPECT_FALSE(store.RemovePictureTextCode(3));
  store.AddPictureTextCode({"c4", "", ""});
  EXPECT_EQ(store.FindPictureTextCode("c4"), 3u);
  EXPECT_TRUE(store.RemovePictureTextCode(3));
  // The count has a lower limit of 1; a zero is raised, not stored.
  store.SetFileCount(0);
  EXPECT_EQ(store.FileCount(), 1);
}

// Which rows the ordinary export writes and whether pages use the old
// stand-ins: read from section SetSave, where a file of an earlier version
// (a section without the key) keeps the stand-ins on.
TEST(FormatStoreTest, RowsAnswerAndFallbacksFromTheFile) {
  struct Case {
    const char* file;
    ExportRows rows;
    bool fallbacks;
  };
  const Case cases[] = {
      {"", ExportRows::Ask, false},
      {"[Condition]\r\nm_key=x\r\n", ExportRows::Ask, false},
      {"[SetSave]\r\nsize1=2\r\n", ExportRows::Ask, true},
      {"[SetSave]\r\nsize1=2\r\nfallbacks=0\r\n", ExportRows::Ask, false},
      {"[SetSave]\r\nfallbacks=1\r\nrows=ticked\r\n", ExportRows::Ticked, true},
      {"[SetSave]\r\nrows=all\r\nfallbacks=0\r\n", ExportRows::All, false},
      {"[SetSave]\r\nrows=some\r\nfallbacks=0\r\n", ExportRows::Ask, false},
  };
  for (const Case& c : cases) {
    ProfileFile profile;
    profile.Parse(c.file);
    FormatStore store;
    store.Load(profile);
    EXPECT_EQ(store.Rows(), c.rows) << c.file;
    EXPECT_EQ(store.Fallbacks(), c.fallbacks) << c.file;
    const FormatStore again = RoundTrip(store);
    EXPECT_EQ(again.Rows(), c.rows) << c.file;
    EXPECT_EQ(again.Fallbacks(), c.fallbacks) << c.file;
  }
}

// The question is needed only when some rows are ticked and others are not: no tick at all, like
// all ticked, leaves nothing out.
TEST(FormatStoreTest, RowsQuestionNamesBothCounts) {
  EXPECT_FALSE(TicksLeaveRowsOut(0, 5));
  EXPECT_FALSE(TicksLeaveRowsOut(5, 5));
  EXPECT_TRUE(TicksLeaveRowsOut(3, 5));
  const std::string question = Utf8FromGbk(ExportRowsQuestion(117, 120));
  EXPECT_NE(question.find("共有 120 行，勾选了其中 117 行"), std::string::npos) << question;
}

}  // namespace
}  // namespace quellix
