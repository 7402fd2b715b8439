/*
 * Checks on a real scratch folder how files are replaced and folders copied. The replacement tests
 * hand ReplaceFile a body that writes to a stream, then look at the target's content, its mode and
 * the names left in the folder, since a failed write must leave the old file and nothing else. The
 * copy tests build one source tree with links in it and check that links are neither copied nor
 * followed, at the source or at the destination.
 */
#include "core/platform/Files.h"

#include <sys/stat.h>

#include "support/ScratchFolder.h"

namespace quellix::platform {
namespace {

namespace fs = std::filesystem;
using testing::NamesIn;
using testing::ReadAll;
using testing::ScratchDirTest;
using testing::WriteAll;

// An empty result means success. A failure that gave no reason is therefore given a text here, or
// it would pass for a success in the comparisons with "".
std::string ReplaceWith(const fs::path& path, const std::string& text, NewFileAccess access = NewFileAccess::AsUsual) {
  std::string error;
  const bool ok = ReplaceFile(
      path, path.string(),
      [&text](std::ostream& out, std::string*) {
        out << text;
        return true;
      },
      access, &error);
  return ok ? std::string() : (error.empty() ? std::string("failed without a reason") : error);
}

// When stat fails the result is 010000, one above the largest value the mask lets through, so it
// cannot equal the mode of a real file.
unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 07777 + 1;
  return info.st_mode & 07777;
}

// --- Replacing a file ---

class ReplaceFileTest : public ScratchDirTest {};

// The expected reason is written without the "goods.csv: " that ReplaceFile puts before it from
// its display name.
struct FailingBody {
  const char* what;
  WriteBody body;
  const char* expectedReason;
};

TEST_F(ReplaceFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const std::vector<FailingBody> cases = {
      {"the body gives up",
       [](std::ostream& out, std::string* reason) {
         out << "half of the new";
         *reason = "the rows ran out";
         return false;
       },
       "the rows ran out"},
      {"the stream fails",
       [](std::ostream& out, std::string*) {
         out << "half of the new";
         // The body still returns true, so the failure can only be noticed from the state of the
         // stream.
         out.setstate(std::ios::badbit);
         return true;
       },
       "the file could not be written"},
      {"a body larger than the buffer gives up",
       [](std::ostream& out, std::string* reason) {
         // These 204800 bytes are more than a stream usually buffers, so part of them has reached
         // the temporary file by the time the body gives up.
         out << std::string(std::size_t{200} * 1024, 'x');
         *reason = "stopped";
         return false;
       },
       "stopped"},
  };
  const fs::path target = PathOf("goods.csv");
  for (const FailingBody& c : cases) {
    // Written anew for each case, so that one case that damaged the target does not spoil the
    // next.
    WriteAll(target, "the old content");
    std::string error;
    EXPECT_FALSE(ReplaceFile(target, "goods.csv", c.body, NewFileAccess::AsUsual, &error)) << c.what;
    EXPECT_EQ(error, std::string("goods.csv: ") + c.expectedReason) << c.what;
    EXPECT_EQ(ReadAll(target), "the old content") << c.what;
    EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"goods.csv"}) << c.what;
  }
}

// The clean-up is called from inside the body, while the temporary exists and has not yet been
// renamed. The folder is listed before and after the call: first the target and the temporary,
// then the target alone.
TEST_F(ReplaceFileTest, TheHandlersCleanUpRemovesTheTemporaryOfAWriteInProgress) {
  const fs::path target = PathOf("goods.csv");
  WriteAll(target, "the old content");
  std::vector<std::string> during;
  std::vector<std::string> afterCleanUp;
  std::string error;
  const bool ok = ReplaceFile(
      target, "goods.csv",
      [&](std::ostream& out, std::string*) {
        out << "new";
        during = NamesIn(dir_);
        RemovePendingTempFiles();
        afterCleanUp = NamesIn(dir_);
        return true;
      },
      NewFileAccess::AsUsual, &error);
  EXPECT_EQ(during.size(), 2U) << ::testing::PrintToString(during);
  EXPECT_EQ(afterCleanUp, std::vector<std::string>{"goods.csv"});
  // The temporary is gone, so the rename fails and the old file stays.
  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadAll(target), "the old content");
}

TEST_F(ReplaceFileTest, PermissionsOfNewAndReplacedFiles) {
  struct Case {
    const char* what;
    int oldMode;  // -1: no file before
    NewFileAccess access;
    unsigned expected;
  };
  // Under umask 027 a new file asked for with 0666 ends up as 0640. The old mode 0604 is chosen
  // because the umask would cut it to 0600, so finding 0604 again shows that the mode was carried
  // over in full.
  const std::vector<Case> cases = {
      {"a new file under umask 027", -1, NewFileAccess::AsUsual, 0640},
      {"a replaced file keeps its mode", 0604, NewFileAccess::AsUsual, 0604},
      {"a new secret", -1, NewFileAccess::OwnerOnly, 0600},
      {"a secret that others could read", 0644, NewFileAccess::OwnerOnly, 0600},
  };
  // The umask belongs to the whole process, so the old value is kept and put back after the loop
  // for the tests that follow.
  const mode_t saved = ::umask(027);
  for (const Case& c : cases) {
    const fs::path target = PathOf("file");
    // The cases share one name, and those with oldMode -1 need it to be free.
    fs::remove(target);
    if (c.oldMode >= 0) {
      WriteAll(target, "old");
      ::chmod(target.c_str(), static_cast<mode_t>(c.oldMode));
    }
    EXPECT_EQ(ReplaceWith(target, "new", c.access), "") << c.what;
    EXPECT_EQ(ModeOf(target), c.expected) << c.what;
    EXPECT_EQ(ReadAll(target), "new") << c.what;
  }
  ::umask(saved);
}

// The new file takes the place of the link itself, so the file the link pointed to keeps its
// content.
TEST_F(ReplaceFileTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  WriteAll(PathOf("victim"), "precious");
  fs::create_symlink(PathOf("victim"), PathOf("goods.csv"));
  EXPECT_EQ(ReplaceWith(PathOf("goods.csv"), "rows"), "");
  EXPECT_EQ(ReadAll(PathOf("victim")), "precious");
  EXPECT_FALSE(fs::is_symlink(PathOf("goods.csv")));
  EXPECT_EQ(ReadAll(PathOf("goods.csv")), "rows");
}

// --- Copying a folder ---

class CopyFolderTest : public ScratchDirTest {
 protected:
  // source/ with a file, a subfolder, a link to a file outside and a link to
  // the source itself.
  void MakeSourceWithLinks() {
    fs::create_directories(PathOf("source/sub"));
    WriteAll(PathOf("source/style.css"), "body {}");
    WriteAll(PathOf("source/sub/logo.svg"), "<svg/>");
    WriteAll(PathOf("secret.txt"), "not for copying");
    fs::create_symlink(PathOf("secret.txt"), PathOf("source/outside.txt"));
    // A copy that followed this link would enter the source again at each level and find no
    // natural end.
    fs::create_directory_symlink(".", PathOf("source/x"));
    fs::create_directories(PathOf("out"));
  }
};

TEST_F(CopyFolderTest, LinksInTheSourceAreLeftOut) {
  MakeSourceWithLinks();
  // Leaving links out does not count as a failure: the result is still true.
  EXPECT_TRUE(CopyFolderWithoutLinks(PathOf("source"), PathOf("out"), "style"));
  EXPECT_EQ(NamesIn(PathOf("out/style")), (std::vector<std::string>{"style.css", "sub"}));
  EXPECT_EQ(NamesIn(PathOf("out/style/sub")), std::vector<std::string>{"logo.svg"});
  EXPECT_EQ(ReadAll(PathOf("out/style/style.css")), "body {}");
  EXPECT_EQ(ReadAll(PathOf("out/style/sub/logo.svg")), "<svg/>");
}

TEST_F(CopyFolderTest, LinksAtTheDestinationAreNeverFollowed) {
  MakeSourceWithLinks();
  // The destination folder is a link to another folder.
  fs::create_directories(PathOf("elsewhere"));
  fs::create_directory_symlink(PathOf("elsewhere"), PathOf("out/style"));
  EXPECT_FALSE(CopyFolderWithoutLinks(PathOf("source"), PathOf("out"), "style"));
  // Nothing may be written before the link is noticed, not even the subfolder.
  EXPECT_TRUE(fs::is_empty(PathOf("elsewhere")));

  // A file of the destination is a link to another file.
  fs::create_directories(PathOf("out2/style"));
  WriteAll(PathOf("victim.css"), "precious");
  fs::create_symlink(PathOf("victim.css"), PathOf("out2/style/style.css"));
  // One refused file makes the whole result false, yet the copying goes on with the other entries.
  EXPECT_FALSE(CopyFolderWithoutLinks(PathOf("source"), PathOf("out2"), "style"));
  EXPECT_EQ(ReadAll(PathOf("victim.css")), "precious");
  EXPECT_TRUE(fs::is_symlink(PathOf("out2/style/style.css")));
  // The rest is copied all the same.
  EXPECT_EQ(ReadAll(PathOf("out2/style/sub/logo.svg")), "<svg/>");
}

TEST_F(CopyFolderTest, FilesOfTheSameNameAreReplacedAndOthersStay) {
  MakeSourceWithLinks();
  fs::create_directories(PathOf("out/style"));
  // The old text is 28 characters long and the new one 7, so writing over it without cutting it
  // off would leave 21 old characters behind.
  WriteAll(PathOf("out/style/style.css"), "an older, longer style sheet");
  WriteAll(PathOf("out/style/mine.css"), "kept");
  EXPECT_TRUE(CopyFolderWithoutLinks(PathOf("source"), PathOf("out"), "style"));
  EXPECT_EQ(ReadAll(PathOf("out/style/style.css")), "body {}");
  EXPECT_EQ(ReadAll(PathOf("out/style/mine.css")), "kept");
}

TEST_F(CopyFolderTest, WritableFolder) {
  EXPECT_TRUE(IsWritableFolder(dir_));
  EXPECT_FALSE(IsWritableFolder(PathOf("missing")));
}

}  // namespace
}  // namespace quellix::platform
