// Writing every kind of file the program writes (the four ordinary exports,
// picture-text code, the single page, the Taobao Assistant file and
// config.ini) where it cannot be written: into a missing folder, below a
// regular file, onto /dev/full, into a read-only folder, and past the file
// size limit over a good file. Each failure names the file and the system's
// reason; a good file is never left half-written.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FaultSupport.h"
#include "core/collect/Conditions.h"
#include "core/export/FormatStore.h"
#include "core/export/OrdinaryExport.h"
#include "core/export/PageExport.h"
#include "core/export/SnippetExport.h"
#include "core/fetch/PageFetcher.h"
#include "core/taobao/AssistantCsv.h"
#include "core/taobao/TaobaoRun.h"
#include "core/text/Gbk.h"
#include "core/text/ProfileFile.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;

// Rows with every field; `cellBytes` bytes of filler in the title and the
// description (every kind of file carries the title).
std::vector<ItemRow> Rows(std::size_t count, std::size_t cellBytes) {
  std::vector<ItemRow> rows(count);
  for (std::size_t r = 0; r < count; ++r) {
    for (ItemField f : AllFields()) {
      rows[r].cells[f] = Gbk("单元") + std::to_string(r) + "_" + std::to_string(Index(f));
    }
    rows[r].cells[ItemField::Title] += std::string(cellBytes, 't');
    rows[r].cells[ItemField::Description] = std::string(cellBytes, 'd');
  }
  return rows;
}

std::vector<ColumnHeader> AllFieldsOn() {
  FieldChoices all;
  all.on.fill(true);
  return ColumnsForChoices(all);
}

class NoPages : public PageFetcher {
 public:
  std::string FetchPage(const std::string&) override { return {}; }
};

// One kind of file: the extension of the file it writes and the write itself,
// returning the failure text (empty when it succeeded).
struct FileWriter {
  const char* name;
  std::string extension;
  std::function<std::string(const std::string& chosenName, const std::vector<ItemRow>& rows)> write;
  bool namesFile;  // the failure text starts with the file name
};

std::string OrdinaryExport(std::size_t position, const std::string& chosen, const std::vector<ItemRow>& rows) {
  std::vector<ExportFormat> formats = BuiltInOrdinaryFormats();
  formats.push_back(ExportFormat{"txt", "", Gbk("$(商品标题)\t$(商品描述)")});
  const ExportOutcome outcome = ExportOrdinaryFiles(rows, AllFieldsOn(), formats, position, chosen, 1);
  if (outcome.Ok()) return {};
  EXPECT_EQ(outcome.status, ExportStatus::FileError);
  return outcome.fileError;
}

std::vector<FileWriter> Writers() {
  return {
      {"XML export", ".xml", [](const std::string& c, const auto& rows) { return OrdinaryExport(0, c, rows); }, true},
      {"CSV export", ".csv", [](const std::string& c, const auto& rows) { return OrdinaryExport(1, c, rows); }, true},
      {"JSON export", ".js", [](const std::string& c, const auto& rows) { return OrdinaryExport(2, c, rows); }, true},
      {"custom export", ".txt", [](const std::string& c, const auto& rows) { return OrdinaryExport(3, c, rows); },
       true},
      {"picture-text code", ".htm",
       [](const std::string& c, const std::vector<ItemRow>& rows) {
         const ExportOutcome outcome = ExportSnippets(rows, DefaultPictureTextCodes().front().templateText, c, Hosts());
         return outcome.Ok() ? std::string() : outcome.fileError;
       },
       true},
      {"single page", ".html",
       [](const std::string& c, const std::vector<ItemRow>& rows) {
         const std::vector<ItemRow> first(rows.begin(), rows.begin() + std::min<std::ptrdiff_t>(std::ssize(rows), 15));
         const ExportOutcome outcome =
             ExportSinglePage(quellix::testing::SourceDir() + "/data/", 1, first, DefaultPageSettings(), c, Hosts());
         EXPECT_TRUE(outcome.Ok() || outcome.status == ExportStatus::FileError) << static_cast<int>(outcome.status);
         return outcome.Ok() ? std::string() : outcome.fileError;
       },
       true},
      {"Taobao Assistant file", ".csv",
       [](const std::string& c, const std::vector<ItemRow>& rows) {
         std::string text = AssistantCsvHeader();
         for (const ItemRow& row : rows) text += row.cells[ItemField::Description] + "\r\n";
         std::string reason;
         return WriteUtf16File(c, text, true, &reason) ? std::string() : reason;
       },
       false},
      {"config.ini", ".ini",
       [](const std::string& c, const std::vector<ItemRow>& rows) {
         ProfileFile profile(c);
         profile.WriteString("Condition", "m_key", Gbk("包邮"));
         for (std::size_t r = 0; r < rows.size(); ++r) {
           profile.WriteString("SetSave", "Template" + std::to_string(r + 1), rows[r].cells[ItemField::Description]);
         }
         std::string error;
         return profile.Save(&error) ? std::string() : error;
       },
       true},
  };
}

void ExpectReported(const FileWriter& writer, const std::string& file, const std::string& failure, int code) {
  SCOPED_TRACE(writer.name);
  ASSERT_FALSE(failure.empty()) << "the write succeeded";
  if (writer.namesFile) {
    EXPECT_EQ(failure, file + ": " + std::strerror(code));
  } else {
    EXPECT_EQ(failure, std::strerror(code));
  }
}

TEST(FaultFileTest, UnwritablePlacesAreReportedWithFileAndReason) {
  test::ScratchFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  test::WriteAll(dir / "plain", "a regular file\n");
  const std::vector<ItemRow> rows = Rows(3, 100);

  for (const FileWriter& writer : Writers()) {
    // A missing folder.
    const std::string missing = dir / ("missing/goods" + writer.extension);
    ExpectReported(writer, missing, writer.write(missing, rows), ENOENT);
    // A "folder" that is a regular file.
    const std::string underFile = dir / ("plain/goods" + writer.extension);
    ExpectReported(writer, underFile, writer.write(underFile, rows), ENOTDIR);
    // /dev/full, reached through a link so that a write that replaced its
    // target could never replace the device itself.
    const std::string full = dir / ("full" + writer.extension);
    fs::create_symlink("/dev/full", full);
    ExpectReported(writer, full, writer.write(full, rows), ENOSPC);
    EXPECT_TRUE(fs::is_symlink(full)) << writer.name << ": the link was replaced";
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    fs::remove(full);
  }
  // Nothing was left behind: no temporary file, no half file (the single page
  // copies its style folder beside the page before writing it).
  std::vector<std::string> left = test::NamesIn(dir.Path());
  std::erase(left, "style");
  EXPECT_EQ(left, std::vector<std::string>{"plain"});
}

TEST(FaultFileTest, TaobaoRunReportsAFileItCannotWrite) {
  test::ScratchFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string full = dir / "full.csv";
  fs::create_symlink("/dev/full", full);
  const struct {
    std::string basePath;
    int code;
  } cases[] = {{dir / "missing/items", ENOENT}, {dir / "full", ENOSPC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.basePath);
    NoPages fetcher;
    StopFlags flags;
    test::CountingTaobaoSink sink;
    TaobaoRunInput input;
    input.addresses = {"http://127.0.0.1:9/item.htm?id=1"};
    input.basePath = c.basePath;
    const TaobaoRunResult result = RunTaobaoCollection(input, fetcher, Hosts(), flags, sink);
    ASSERT_TRUE(result.fileError.has_value());
    EXPECT_EQ(result.fileError->path, c.basePath + ".csv");
    EXPECT_EQ(result.fileError->reason, std::strerror(c.code));
    EXPECT_EQ(sink.finished, 1);
    ASSERT_TRUE(sink.lastFileError.has_value());
  }
  EXPECT_TRUE(fs::is_symlink(full));
}

TEST(FaultFileTest, ReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write into a read-only folder";
  test::ScratchFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string folder = dir / "ro";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const std::vector<ItemRow> rows = Rows(3, 100);
  for (const FileWriter& writer : Writers()) {
    const std::string file = folder + "/goods" + writer.extension;
    ExpectReported(writer, file, writer.write(file, rows), EACCES);
  }
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_TRUE(test::NamesIn(folder).empty());
}

// The file size limit stops each write part way, over a good file of the
// same name: the failure is reported and the good file stays as it was.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
  bool ok_ = false;
};

TEST(FaultFileTest, AFailedWriteLeavesTheGoodFileAsItWas) {
  const std::vector<ItemRow> rows = Rows(20, 4096);  // every file well over the limit
  for (const FileWriter& writer : Writers()) {
    SCOPED_TRACE(writer.name);
    test::ScratchFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string file = dir / ("goods" + writer.extension);
    const std::string good = "the user's good file\r\n";
    test::WriteAll(file, good);
    std::string failure;
    {
      FileSizeLimit limit(rlim_t{16} * 1024);
      ASSERT_TRUE(limit.ok());
      failure = writer.write(file, rows);
    }
    ExpectReported(writer, file, failure, EFBIG);
    EXPECT_EQ(test::ReadAll(file), good);
    std::vector<std::string> left = test::NamesIn(dir.Path());
    std::erase(left, "style");
    EXPECT_EQ(left, std::vector<std::string>{"goods" + writer.extension});
  }
}

}  // namespace
}  // namespace quellix
