// The user's share templates: the files of the folder beside config.ini
// after the built-in ones, read as UTF-8 (or GBK), and what is left out.

#include "core/convert/ShareTemplates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "support/ScratchFolder.h"

namespace quellix::convert {
namespace {

using quellix::testing::ScratchDirTest;
using quellix::testing::WriteAll;

TEST(ShareTemplateFolder, LiesBesideConfigIni) {
  // Compared as paths: Windows joins them with its own separator.
  EXPECT_EQ(platform::Utf8Path(ShareTemplateFolder("/home/u/.config/quellix/config.ini")),
            platform::Utf8Path("/home/u/.config/quellix/share-templates"));
}

// Adds nothing to the scratch folder fixture; it only gives these tests a suite name of their own.
// The folder dir_ and the helper PathOf come from the base.
class ShareTemplatesTest : public ScratchDirTest {};

// Two of the five entries become templates, listed after the two built-in ones. They are written
// as b, then a, so the order checked below cannot come from the order of creation.
TEST_F(ShareTemplatesTest, UserFilesFollowTheBuiltInOnesByName) {
  const std::filesystem::path folder = dir_ / "share-templates";
  std::filesystem::create_directory(folder);
  // The byte order mark must not reach the text, and CR LF is read as LF; the expected text below
  // has neither.
  WriteAll(folder / platform::Utf8Path("b 朋友圈.txt"), "\xEF\xBB\xBF$(标题)\r\n到手 $(券后价) 元\r\n");
  WriteAll(folder / "a.txt", GbkFromUtf8("旧编辑器存的 $(淘口令)"));
  WriteAll(folder / "notes.md", "not a template");
  std::filesystem::create_directory(folder / "dir.txt");
  // One byte over the limit, the smallest size that must be refused.
  WriteAll(folder / "huge.txt", std::string(kLargestShareTemplate + 1, 'x'));

  std::vector<std::string> skipped;
  const std::vector<ShareTemplate> templates = LoadShareTemplates(platform::Utf8Text(folder), &skipped);
  ASSERT_EQ(templates.size(), 4u);
  EXPECT_EQ(templates[0].name, "微信群");
  EXPECT_EQ(templates[1].name, "QQ群");
  EXPECT_EQ(templates[2].name, "a");
  EXPECT_EQ(templates[2].text, "旧编辑器存的 $(淘口令)");
  EXPECT_EQ(templates[3].name, "b 朋友圈");
  EXPECT_EQ(templates[3].text, "$(标题)\n到手 $(券后价) 元\n");
  // Only a template file that could not be taken is reported, by its name without the extension.
  // The .md file and the folder named dir.txt are passed over silently.
  EXPECT_EQ(skipped, std::vector<std::string>{"huge"});

  Conversion c;
  c.title = "保温杯";
  c.finalPrice = "19.90";
  EXPECT_EQ(FillShareTemplate(templates[3].text, c), "保温杯\n到手 19.90 元\n");
}

// A folder that does not exist is no error, as for a user who has never saved a template.
TEST_F(ShareTemplatesTest, AMissingFolderGivesTheBuiltInOnes) {
  const std::vector<ShareTemplate> templates = LoadShareTemplates(PathOf("none"));
  ASSERT_EQ(templates.size(), DefaultShareTemplates().size());
  EXPECT_EQ(templates[0].text, DefaultShareTemplates()[0].text);
}

TEST_F(ShareTemplatesTest, FilesAreAddedReplacedAndRemovedByName) {
  const std::string folder = PathOf("share-templates");
  std::string error;
  // Nothing in this test creates the folder, so the first save has to do it. Saving 朋友圈 again
  // below replaces its file, which leaves two built-in and two own templates.
  ASSERT_TRUE(SaveShareTemplate(folder, {"朋友圈", "$(标题)\n$(淘口令)"}, &error)) << error;
  ASSERT_TRUE(SaveShareTemplate(folder, {"群 2", "$(标题)"}, &error)) << error;
  ASSERT_TRUE(SaveShareTemplate(folder, {"朋友圈", "$(标题) 🔥"}, &error)) << error;
  std::vector<ShareTemplate> templates = LoadShareTemplates(folder);
  ASSERT_EQ(templates.size(), 4u);
  const std::size_t moments = FindShareTemplate(templates, "朋友圈");
  ASSERT_LT(moments, templates.size());
  EXPECT_EQ(templates[moments].text, "$(标题) 🔥");
  // The list's size stands for not found, so a caller must compare before using the result as an
  // index.
  EXPECT_EQ(FindShareTemplate(templates, "none"), templates.size());

  ASSERT_TRUE(RemoveShareTemplate(folder, "群 2", &error)) << error;
  templates = LoadShareTemplates(folder);
  ASSERT_EQ(templates.size(), 3u);
  EXPECT_EQ(templates[2].name, "朋友圈");
  // Removing a template that is already gone fails, and the message has to name it.
  EXPECT_FALSE(RemoveShareTemplate(folder, "群 2", &error));
  EXPECT_NE(error.find("群 2"), std::string::npos);
  // Only the folder's own files: no temporary file stays beside them.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(platform::Utf8Path(folder))) ++files;
  EXPECT_EQ(files, 1u);
}

// The name becomes a file name, so path separators, wildcards, control characters, invalid UTF-8
// and a dot or blank at the end are refused. So are the built-in names, though 微信群2 is fine.
TEST_F(ShareTemplatesTest, NamesThatAreNoPlainFileNameAreRefused) {
  const std::string folder = PathOf("share-templates");
  for (const char* name : {"", "../up", "a/b", "a\\b", "c:d", "微信群", "QQ群", ".hidden", "dot.", "space ", "tab\t",
                           "q?", "star*", "\xFF\xFE"}) {
    EXPECT_FALSE(IsShareTemplateName(name)) << name;
    // Declared anew for each name, so a message left from an earlier refusal cannot satisfy the
    // check below.
    std::string error;
    EXPECT_FALSE(SaveShareTemplate(folder, {name, "x"}, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  EXPECT_FALSE(IsShareTemplateName(std::string(65, 'a')));
  for (const char* name : {"朋友圈", "a.b", "Group 1", "微信群2"}) EXPECT_TRUE(IsShareTemplateName(name)) << name;
  // The name ../up would have landed here, one level above the template folder.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "up.txt"));
}

}  // namespace
}  // namespace quellix::convert
