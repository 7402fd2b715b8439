// The XML export is written one item at a time; its bytes are those of the
// whole-document writer it replaced, kept in tests/data/export/xml.

#include <gtest/gtest.h>

#include <sstream>

#include "ExportTestSupport.h"
#include "core/export/OrdinaryExport.h"

namespace quellix {
namespace {

using testing::HostileRow;
using testing::HostileRowNames;
using testing::MakeRow;
using testing::ReadAll;

// Rows with every kind of hard text: markup characters, characters gb2312
// cannot hold, empty fixed and optional cells, and the hostile rows.
std::vector<ItemRow> HardRows() {
  ItemRow hard = MakeRow(1);
  hard.cells[ItemField::Title] = Gbk("a<b & c \"q\" 'a' > 镕 😃 乗 ]]> &amp;");
  hard.cells[ItemField::SellerNick].clear();
  hard.cells[ItemField::OtherServices] = Gbk("包邮");
  hard.cells[ItemField::Description] = "line\r\nnext\ttab\x01\x02 end";
  std::vector<ItemRow> rows = {hard, MakeRow(2)};
  for (const std::string& name : HostileRowNames()) rows.push_back(HostileRow(name));
  return rows;
}

std::string XmlOf(const std::vector<ItemRow>& rows, std::size_t total) {
  std::ostringstream out;
  std::string reason;
  EXPECT_TRUE(WriteXmlFile(out, rows, total, {}, &reason)) << reason;
  return out.str();
}

TEST(XmlBytesTest, TheStreamedFileHasTheBytesOfTheWholeDocument) {
  const std::string folder = quellix::testing::TestDataDir() + "/export/xml/";
  EXPECT_EQ(XmlOf(HardRows(), 99), ReadAll(folder + "hard-rows.xml"));
  EXPECT_EQ(XmlOf({}, 0), ReadAll(folder + "no-rows.xml"));
}

TEST(XmlBytesTest, EachRowIsToldOnceAndTheStreamFailureIsReported) {
  const std::vector<ItemRow> rows = HardRows();
  std::ostringstream out;
  std::string reason;
  std::size_t told = 0;
  ASSERT_TRUE(WriteXmlFile(
      out, rows, rows.size(), [&] { ++told; }, &reason))
      << reason;
  EXPECT_EQ(told, rows.size());

  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  EXPECT_FALSE(WriteXmlFile(broken, rows, rows.size(), {}, &reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace quellix
