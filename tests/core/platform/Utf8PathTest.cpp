/*
 * Checks that UTF-8 text survives the way into a filesystem path and back, that the file name's
 * start is found by byte offset, and that files with Chinese names can be written, read and
 * listed.
 */
#include "core/platform/Utf8Path.h"

#include "core/text/SafeFile.h"
#include "support/ScratchFolder.h"

namespace quellix::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::ScratchDirTest;
using testing::WriteAll;

// Both round-trip tests below use these names; the second has a folder and a space in it.
const std::vector<std::string> kChineseNames = {
    "商品列表.csv",
    "淘宝客 推广/单页.html",
    "佣金比率↑(30天).txt",
    "plain.txt",
};

TEST(Utf8PathTest, TextRoundTripsThroughAPath) {
  // Names without a folder have an empty parent_path(), and joining that with the file name gives
  // the name alone.
  for (const std::string& name : kChineseNames) {
    const fs::path path = Utf8Path(name);
    EXPECT_EQ(Utf8Text(path), name);
    // The parts of the path are whole characters, not bytes (put together
    // with the system's separator, compared with '/').
    EXPECT_EQ(Utf8Text((path.parent_path() / path.filename()).generic_u8string()), name);
  }
  EXPECT_EQ(Utf8Text(Utf8Path("导出/商品列表.csv").filename()), "商品列表.csv");
  EXPECT_EQ(Utf8Text(Utf8Path("导出/商品列表.csv").parent_path()), "导出");
  EXPECT_EQ(Utf8Text(Utf8Path("导出/商品列表.csv").stem()), "商品列表");
}

TEST(Utf8PathTest, FileNameStartsAfterTheLastSeparator) {
  // Offsets count bytes, not characters: "导出/" is two characters of three bytes and a slash, so
  // the name starts at 7. With a trailing separator the offset equals the length, which means an
  // empty name.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"goods.txt", 0},         {"dir/goods.txt", 4},   {"a//b", 3}, {"dir/", 4}, {"/goods", 1},
      {"导出/商品列表.csv", 7}, {"导出.d/商品列表", 9},
  };
  for (const auto& [name, start] : cases) EXPECT_EQ(FileNameStart(name), start) << name;
}

class Utf8FileNameTest : public ScratchDirTest {};

TEST_F(Utf8FileNameTest, FilesOfChineseNamesAreWrittenAndFoundByName) {
  // The second name lies in this folder, so it is made before the files are written.
  fs::create_directories(dir_ / Utf8Path("淘宝客 推广"));
  for (const std::string& name : kChineseNames) {
    const std::string file = Utf8Text(dir_ / Utf8Path(name));
    std::string error;
    ASSERT_TRUE(WriteFileSafely(file, "rows of " + name, &error)) << error;
    EXPECT_EQ(ReadAll(Utf8Path(file)), "rows of " + name);
  }
  std::vector<std::string> found;
  // The whole list is compared later, so a stray file left behind by a write would fail the test
  // too.
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    if (entry.is_regular_file()) found.push_back(Utf8Text(fs::relative(entry.path(), dir_).generic_u8string()));
  }
  // Directory order is unspecified, so both lists are sorted before they are compared.
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected = kChineseNames;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace quellix::platform
