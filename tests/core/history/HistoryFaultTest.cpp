// The history file when something is wrong with it: each fixture in
// tests/data/history is named after what is wrong. A fault never stops the
// caller, leaves what is stored as it was, and the next store opened on a
// sound file writes again.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "HistoryTestSupport.h"
#include "core/history/HistoryStore.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using test::HistoryFolder;
using test::Seen;
using test::SqlFile;

constexpr long long kNow = 1'800'000'000;
constexpr std::size_t kHeaderBytes = 100;  // the SQLite file header

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string CopyFixture(const HistoryFolder& folder, const std::string& name) {
  std::string target = folder / "history.sqlite";
  fs::copy_file(quellix::testing::TestDataDir() + "/history/" + name, target, fs::copy_options::overwrite_existing);
  return target;
}

HistoryOptions Quick() {
  HistoryOptions options;
  options.busyTimeoutMs = 100;
  return options;
}

// Records one batch the way a run does; the store must neither throw nor
// claim to have recorded anything.
void RunWithout(HistoryStore& store) {
  const auto changes = store.Record({Seen("9001", 100, 100), Seen("9002", 200, 200)}, kNow);
  EXPECT_TRUE(changes.empty());
  EXPECT_FALSE(store.Available());
  EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt);
  EXPECT_EQ(store.BeginRun({}, 1, kNow), 0);
  std::ostringstream csv;
  EXPECT_FALSE(store.ExportCsv(csv));
}

void ExpectWritesAgain(const std::string& path) {
  HistoryStore next(path, Quick(), kNow);
  ASSERT_TRUE(next.Available()) << next.Detail();
  const auto changes = next.Record({Seen("9001", 100, 100)}, kNow);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(next.Lookup({"9001"})[0].known);
}

// The three items every sound fixture holds.
void ExpectFixtureItemsKept(const std::string& path) {
  SqlFile file(path);
  EXPECT_EQ(file.Value("SELECT group_concat(id) FROM (SELECT id FROM items ORDER BY id)"), "1001,1002,1003");
  EXPECT_EQ(file.Value("SELECT count(*) FROM observations"), "3");
  EXPECT_EQ(file.Value("PRAGMA integrity_check"), "ok");
}

TEST(HistoryFault, LockedByAnotherProgram) {
  HistoryFolder folder;
  const std::string path = CopyFixture(folder, "locked-by-other-program.sqlite");
  {
    HistoryStore store(path, Quick(), kNow);  // opens while the file is free
    ASSERT_TRUE(store.Available());
    SqlFile other(path);
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE; INSERT INTO items VALUES('other', 1, 1, NULL, NULL)"), SQLITE_OK);
    RunWithout(store);
    EXPECT_EQ(store.Fault(), HistoryFault::Locked);
    EXPECT_FALSE(store.Warning().empty());
    // One warning only: later calls keep the first fault.
    store.Record({Seen("9003", 1, 1)}, kNow);
    EXPECT_EQ(store.Fault(), HistoryFault::Locked);
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  }
  {
    // Locked already when the run starts.
    SqlFile other(path);
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE; DELETE FROM items WHERE id = 'other'"), SQLITE_OK);
    HistoryStore store(path, Quick(), kNow);
    RunWithout(store);
    EXPECT_EQ(store.Fault(), HistoryFault::Locked);
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  }
  ExpectFixtureItemsKept(path);
  ExpectWritesAgain(path);
}

TEST(HistoryFault, ReadOnlyFile) {
  HistoryFolder folder;
  const std::string path = CopyFixture(folder, "read-only.sqlite");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string before = Bytes(path);
  {
    HistoryStore store(path, Quick(), kNow);
    RunWithout(store);
    EXPECT_EQ(store.Fault(), HistoryFault::ReadOnly);
    EXPECT_FALSE(store.Warning().empty());
  }
  EXPECT_TRUE(Bytes(path) == before);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ExpectFixtureItemsKept(path);
  ExpectWritesAgain(path);
}

TEST(HistoryFault, FileOfANewerVersion) {
  HistoryFolder folder;
  const std::string path = CopyFixture(folder, "newer-version.sqlite");
  const std::string before = Bytes(path);
  {
    HistoryStore store(path, Quick(), kNow);
    RunWithout(store);
    EXPECT_EQ(store.Fault(), HistoryFault::NewerVersion);
    EXPECT_FALSE(store.Warning().empty());
  }
  // Not upgraded, not switched to WAL, not pruned: byte for byte the same.
  EXPECT_TRUE(Bytes(path) == before);
  EXPECT_FALSE(fs::exists(path + "-wal"));
}

TEST(HistoryFault, DiskFullAtTheSizeLimit) {
  HistoryFolder folder;
  const std::string path = CopyFixture(folder, "at-size-limit.sqlite");
  HistoryOptions full = Quick();
  full.maxBytes = static_cast<long long>(fs::file_size(path));
  {
    HistoryStore store(path, full, kNow);
    ASSERT_TRUE(store.Available()) << store.Detail();
    std::vector<Observation> many;
    for (int i = 0; i < 2000; ++i) many.push_back(Seen("full-" + std::to_string(i), i, i));
    EXPECT_TRUE(store.Record(many, kNow).empty());
    EXPECT_EQ(store.Fault(), HistoryFault::Full);
    EXPECT_FALSE(store.Warning().empty());
    RunWithout(store);
  }
  ExpectFixtureItemsKept(path);
  EXPECT_EQ(SqlFile(path).Value("SELECT count(*) FROM items WHERE id LIKE 'full-%'"), "0");
  ExpectWritesAgain(path);
}

// Damaged files: the store warns, moves the file aside with every byte kept,
// and the next store starts a new history.
TEST(HistoryFault, DamagedFiles) {
  for (const char* fixture : {"not-a-database.sqlite", "damaged-items-page.sqlite"}) {
    SCOPED_TRACE(fixture);
    HistoryFolder folder;
    const std::string path = CopyFixture(folder, fixture);
    const std::string before = Bytes(path);
    {
      HistoryStore store(path, Quick(), kNow);
      RunWithout(store);
      EXPECT_EQ(store.Fault(), HistoryFault::Damaged) << store.Detail();
      EXPECT_FALSE(store.Warning().empty());
      ASSERT_FALSE(store.SetAsidePath().empty());
      // Every page as it was; only the header may differ (the switch to WAL).
      const std::string aside = Bytes(store.SetAsidePath());
      ASSERT_EQ(aside.size(), before.size());
      EXPECT_TRUE(aside.compare(kHeaderBytes, std::string::npos, before, kHeaderBytes) == 0);
    }
    EXPECT_FALSE(fs::exists(path));
    ExpectWritesAgain(path);
  }
}

// A writer killed in the middle of its writes (as by a power cut) never
// leaves a damaged file, and what it committed is there.
TEST(HistoryFault, KilledWriterLeavesASoundFile) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HistoryStore store(path, HistoryOptions{}, kNow);
      for (long long batch = 0;; ++batch) {
        std::vector<Observation> rows;
        for (int i = 0; i < 40; ++i)
          rows.push_back(Seen(std::to_string(round) + "-" + std::to_string(batch * 40 + i), i, i));
        store.Record(rows, kNow + batch);
        if (!store.Available()) ::_exit(2);
      }
    }
    // Wait until a batch or more has been committed, then cut it off.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(path + "-wal") && fs::file_size(path + "-wal") > std::uintmax_t{64} * 1024) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 20));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

    SqlFile file(path);
    EXPECT_EQ(file.Value("PRAGMA integrity_check"), "ok");
    EXPECT_NE(file.Value("SELECT count(*) FROM observations WHERE item_id LIKE '" + std::to_string(round) + "-%'"),
              "0");
    // Every committed batch is whole.
    EXPECT_EQ(file.Value("SELECT count(*) % 40 FROM observations"), "0");
    HistoryStore reopened(path, HistoryOptions{}, kNow);
    EXPECT_TRUE(reopened.Available()) << reopened.Detail();
  }
}

}  // namespace
}  // namespace quellix
