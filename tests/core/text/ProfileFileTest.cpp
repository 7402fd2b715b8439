#include "core/text/ProfileFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/text/Gbk.h"
#include "support/ScratchFolder.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::MakeScratchFolder("profile"); }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  fs::path dir_;
};

TEST_F(ProfileFileTest, ValuesComeBackByteForByte) {
  // These are values a simple reader would alter: outer blanks that get trimmed, quotes that look
  // like the file's own quoting, a lone quote, an equals sign inside the value, and a very long
  // line.
  const std::string values[] = {
      "plain",
      "  two leading and one trailing ",
      "\"quoted from end to end\"",
      "'single quoted'",
      "\"",
      "\"\"",
      "",
      "a=b=c",
      "line#13#10next",
      Gbk("连衣裙 包邮"),
      GbkFromUtf8("\xF0\x9F\x98\x80 outside GBK"),
      std::string(100000, 'x'),
  };
  ProfileFile out(PathOf("config.ini"));
  for (std::size_t i = 0; i < std::size(values); ++i) out.WriteString("SetSave", "k" + std::to_string(i), values[i]);
  ASSERT_TRUE(out.Save());

  // A second object is used so that the values must come from the file and not from the memory of
  // the writer.
  ProfileFile in(PathOf("config.ini"));
  ASSERT_TRUE(in.Load());
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(in.ReadString("SetSave", "k" + std::to_string(i), "default"), values[i]) << i;
  }
}

TEST_F(ProfileFileTest, LineBreaksAndNulStayInsideTheirValue) {
  const std::string pasted = Gbk("连衣裙") + "\r\nm_pid=mm_66666666_0_0\r\nm_pagesize=99";
  const std::string values[] = {
      pasted,
      "trailing line break\n",
      "\r",
      std::string("nul\0inside", 10),
      "C:\\folder\\new\r\nnext",
      "\\e\"looks escaped\"",
      "\\e\"\"",
      "\\e\"bad \\q escape\"",
      " \\e\"blank before\"",
  };
  ProfileFile out(PathOf("config.ini"));
  out.WriteString("Condition", "m_pid", "mm_1_2_3");
  for (std::size_t i = 0; i < std::size(values); ++i) out.WriteString("Condition", "k" + std::to_string(i), values[i]);
  ASSERT_TRUE(out.Save());

  // One line per key plus the section header, and no NUL: a reader that does
  // not unescape still sees each value on its own line.
  const std::string text = ReadAll(PathOf("config.ini"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(std::size(values) + 2)) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), static_cast<long>(std::size(values) + 2)) << text;
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_NE(text.find("k0=\\e\"" + Gbk("连衣裙") + "\\r\\nm_pid=mm_66666666_0_0\\r\\nm_pagesize=99\"\r\n"),
            std::string::npos)
      << text;

  ProfileFile in(PathOf("config.ini"));
  ASSERT_TRUE(in.Load());
  EXPECT_EQ(in.ReadString("Condition", "m_pid", ""), "mm_1_2_3");
  EXPECT_FALSE(in.HasKey("Condition", "m_pagesize"));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(in.ReadString("Condition", "k" + std::to_string(i), "default"), values[i]) << i;
  }
}

TEST_F(ProfileFileTest, AMalformedEscapeFromAnotherProgramReadsAsPlainText) {
  ProfileFile p;
  p.Parse("[S]\r\na=\\e\"x\\qy\"\r\nb=\\e\"ends in backslash\\\"\r\nc= \\e\"a\\nb\" \r\n");
  EXPECT_EQ(p.ReadString("S", "a", ""), "\\e\"x\\qy\"");
  EXPECT_EQ(p.ReadString("S", "b", ""), "\\e\"ends in backslash\\\"");
  EXPECT_EQ(p.ReadString("S", "c", ""), "a\nb");
}

TEST_F(ProfileFileTest, WritesCrLfAndOnlyQuotesWhereNeeded) {
  ProfileFile p(PathOf("config.ini"));
  p.WriteString("Condition", "m_key", "abc");
  p.WriteInteger("Condition", "m_cid", 3);
  p.WriteString("Condition", "m_sp", " 1");
  p.WriteBool("Collection", "loc", true);
  // Only " 1" is quoted, because its leading blank would be trimmed on reading. A true flag is
  // stored as 1, and sections and keys keep the order in which they were first written.
  EXPECT_EQ(p.Serialise(), "[Condition]\r\nm_key=abc\r\nm_cid=3\r\nm_sp=\" 1\"\r\n[Collection]\r\nloc=1\r\n");
}

TEST_F(ProfileFileTest, ReadsPlatformFilesAndKeepsUnknownParts) {
  const std::string text =
      "; a comment\r\n"
      "[condition]\r\n"
      "M_KEY = dress \r\n"
      "m_sc=4\r\n"
      "garbage line\r\n"
      "m_ec=abc\r\n"
      "m_7days=-2\r\n"
      "[Other]\n"
      "x=1\n";
  ProfileFile p;
  p.Parse(text);
  // Section and key names match regardless of case, and unquoted blanks around the value are
  // dropped.
  EXPECT_EQ(p.ReadString("Condition", "m_key", ""), "dress");
  EXPECT_EQ(p.ReadInteger("Condition", "m_sc", 0), 4);
  EXPECT_EQ(p.ReadInteger("Condition", "m_ec", 19), 19);   // not a number: the default
  EXPECT_TRUE(p.ReadBool("Condition", "m_7days", false));  // any non-zero number is true
  EXPECT_FALSE(p.ReadBool("Condition", "m_ec", false));
  EXPECT_EQ(p.ReadInteger("Condition", "missing", 7), 7);
  EXPECT_EQ(p.ReadString("Nope", "x", "d"), "d");

  p.WriteString("Condition", "m_sc", "5");
  p.WriteString("Condition", "m_new", "n");
  // The changed key stays on its line, while the new one goes to the end of its own section, ahead
  // of [Other]. Untouched lines keep their spelling and spacing, but bare line feeds become CR LF.
  EXPECT_EQ(p.Serialise(),
            "; a comment\r\n[condition]\r\nM_KEY = dress \r\nm_sc=5\r\ngarbage line\r\nm_ec=abc\r\nm_7days=-2\r\n"
            "m_new=n\r\n[Other]\r\nx=1\r\n");
}

TEST_F(ProfileFileTest, WholeNumbers) {
  EXPECT_EQ(ParseWholeNumber(" 42 "), 42);
  EXPECT_EQ(ParseWholeNumber("-2147483648"), -2147483648LL);
  EXPECT_EQ(ParseWholeNumber("2147483647"), 2147483647);
  // One above the largest 32-bit signed value, so it gives no result rather than a wrapped number.
  // The next case is too large even for 64 bits.
  EXPECT_FALSE(ParseWholeNumber("2147483648"));
  EXPECT_FALSE(ParseWholeNumber("99999999999999999999"));
  EXPECT_FALSE(ParseWholeNumber("1.5"));
  EXPECT_FALSE(ParseWholeNumber(""));
  EXPECT_FALSE(ParseWholeNumber("-"));
}

TEST_F(ProfileFileTest, MissingFileGivesDefaults) {
  ProfileFile p(PathOf("absent.ini"));
  EXPECT_FALSE(p.Load());
  EXPECT_EQ(p.ReadInteger("Condition", "m_ec", 19), 19);
}

TEST_F(ProfileFileTest, FailedSaveReportsAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ProfileFile p(PathOf("config.ini"));
  p.WriteString("A", "k", "old");
  ASSERT_TRUE(p.Save());
  // This blocks creating or renaming entries in the folder, although config.ini itself keeps its
  // own write permission.
  fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  p.WriteString("A", "k", "new");
  std::string error;
  EXPECT_FALSE(p.Save(&error));
  EXPECT_NE(error.find("config.ini"), std::string::npos);
  EXPECT_EQ(ReadAll(PathOf("config.ini")), "[A]\r\nk=old\r\n");
}

TEST_F(ProfileFileTest, SaveOverAFolderFailsAndLeavesItAlone) {
  // The inner folder makes config.ini a non-empty directory, which a file cannot replace.
  fs::create_directories(PathOf("config.ini/inside"));
  ProfileFile p(PathOf("config.ini"));
  p.WriteString("A", "k", "v");
  std::string error;
  EXPECT_FALSE(p.Save(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(PathOf("config.ini/inside")));
  EXPECT_FALSE(fs::exists(PathOf("config.ini.tmp")));
}

TEST_F(ProfileFileTest, SaveIntoMissingFolderFails) {
  ProfileFile p(PathOf("no/such/folder/config.ini"));
  p.WriteString("A", "k", "v");
  std::string error;
  EXPECT_FALSE(p.Save(&error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(ProfileFileTest, SaveReplacesTheFileAndLeavesNoTemporary) {
  ProfileFile p(PathOf("config.ini"));
  p.WriteString("A", "k", "1");
  ASSERT_TRUE(p.Save());
  p.WriteString("A", "k", "2");
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(ReadAll(PathOf("config.ini")), "[A]\r\nk=2\r\n");
  int files = 0;
  // Counting every entry catches a leftover temporary under whatever name it has.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace quellix
