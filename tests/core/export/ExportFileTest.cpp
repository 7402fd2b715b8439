/*
 * Checks what the export writers leave on disk and report when a write succeeds, breaks off or
 * cannot start. WriteFileSafely is called directly for replacing a file, for a body that fails
 * halfway and for a full device. The ordinary and snippet exports then run against targets that
 * cannot be written, where the outcome must carry the path and the system's reason. Each test
 * works in its own scratch folder, and listing that folder shows whether a temporary file stayed
 * behind.
 */
#include "core/export/ExportFile.h"

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "core/export/OrdinaryExport.h"
#include "core/export/PageExport.h"
#include "core/export/SnippetExport.h"

namespace quellix {
namespace {

using testing::MakeRows;
using testing::ReadAll;
using testing::ScratchDirTest;

class ExportFileTest : public ScratchDirTest {};

TEST_F(ExportFileTest, WritesAndReplacesAFile) {
  std::string error;
  ASSERT_TRUE(WriteFileSafely(PathOf("a.txt"), std::string("first"), &error)) << error;
  ASSERT_TRUE(WriteFileSafely(PathOf("a.txt"), std::string("second"), &error)) << error;
  EXPECT_EQ(ReadAll(PathOf("a.txt")), "second");
  // The listing must hold the target alone; a temporary file left by either write would show up
  // here.
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"a.txt"});
}

TEST_F(ExportFileTest, FailedBodyLeavesTheOldFileAndNoTemporaryFile) {
  std::string error;
  ASSERT_TRUE(WriteFileSafely(PathOf("a.txt"), std::string("good"), &error));
  // The body puts out half its text and then reports failure. That half must not reach a.txt, and
  // the reason it sets comes back with the path and a colon in front.
  const bool ok = WriteFileSafely(
      PathOf("a.txt"),
      [](std::ostream& out, std::string* reason) {
        out << "half";
        *reason = "the document could not be saved";
        return false;
      },
      &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, PathOf("a.txt") + ": the document could not be saved");
  EXPECT_EQ(ReadAll(PathOf("a.txt")), "good");
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"a.txt"});
}

// Every writer reports a file that cannot be written, naming it and giving
// the system's reason.
TEST_F(ExportFileTest, EveryExportReportsUnwritableTargets) {
  // A regular file in the place of a folder makes the system answer "Not a directory", while the
  // folder "missing" is never created. Both fail for any user, unlike a test built on file
  // permissions.
  testing::WriteAll(PathOf("plainfile"), "x");
  const std::vector<std::pair<std::string, std::string>> targets = {
      {PathOf("missing/goods"), "No such file or directory"},
      {PathOf("plainfile/goods"), "Not a directory"},
  };
  const std::vector<ItemRow> rows = MakeRows(3);
  std::vector<ExportFormat> formats = BuiltInOrdinaryFormats();
  // The added format stands at position 3, behind the built-ins, so the loop covers the extension
  // of a user's own format too.
  formats.push_back({"txt", "", "x"});

  for (const auto& [target, reason] : targets) {
    for (std::size_t position = 0; position < formats.size(); ++position) {
      SCOPED_TRACE(target + " format " + std::to_string(position));
      const ExportOutcome outcome = ExportOrdinaryFiles(rows, StartColumns(), formats, position, target, 1);
      EXPECT_EQ(outcome.status, ExportStatus::FileError);
      // The reported path is the target with the format's extension added, not the target as it
      // was passed in.
      EXPECT_EQ(outcome.fileError, target + ExtensionOfFormat(position, formats[position]) + ": " + reason);
      EXPECT_TRUE(outcome.message.empty());
      EXPECT_TRUE(outcome.files.empty());
    }
    const ExportOutcome snippet = ExportSnippets(rows, "x", target, Hosts());
    EXPECT_EQ(snippet.status, ExportStatus::FileError);
    EXPECT_EQ(snippet.fileError, target + ".htm: " + reason);
  }
}

// On Linux this device can be opened, but every write to it fails for lack of space. Four bytes
// may sit in a stream's buffer, so the error may show only when the buffer is flushed.
TEST_F(ExportFileTest, FullDeviceIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string error;
  EXPECT_FALSE(WriteFileSafely("/dev/full", std::string("data"), &error));
  EXPECT_EQ(error, "/dev/full: No space left on device");
  // The device is written in place, never replaced.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(ExportFileTest, FailureInALaterFileKeepsTheFilesWrittenBefore) {
  std::filesystem::create_directories(PathOf("goods2.csv"));  // the second file's name is taken by a folder
  const std::vector<ItemRow> rows = MakeRows(6);
  const ExportOutcome outcome =
      ExportOrdinaryFiles(rows, StartColumns(), BuiltInOrdinaryFormats(), 1, PathOf("goods.csv"), 3);
  EXPECT_EQ(outcome.status, ExportStatus::FileError);
  EXPECT_EQ(outcome.files, std::vector<std::string>{PathOf("goods1.csv")});
  // Only the start is compared: rfind with position 0 matches at the front or not at all. The
  // reason after the path is left open.
  EXPECT_EQ(outcome.fileError.rfind(PathOf("goods2.csv") + ": ", 0), 0u);
  // The second name is still the folder made above. No third file and no temporary file may
  // appear, as the export stops at the first failure.
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"goods1.csv", "goods2.csv"}));
  EXPECT_NE(ReadAll(PathOf("goods1.csv")).find(rows[1].cells[ItemField::Title]), std::string::npos);
}

}  // namespace
}  // namespace quellix
