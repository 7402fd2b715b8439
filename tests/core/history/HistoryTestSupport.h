#pragma once

// Pieces of the history tests: a scratch folder, direct SQL on a history file
// (as another program would see it) and rows made for the store.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/history/HistoryStore.h"
#include "core/history/SqliteHandles.h"

namespace quellix::test {

class HistoryFolder {
 public:
  HistoryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quellix-history-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~HistoryFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  HistoryFolder(const HistoryFolder&) = delete;
  HistoryFolder& operator=(const HistoryFolder&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A connection of its own to a history file.
class SqlFile {
 public:
  explicit SqlFile(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_ = history::Database(raw);
  }
  int Exec(const std::string& sql) { return sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr); }
  // The first column of the first row as text ("" when there is none).
  std::string Value(const std::string& sql) {
    history::Statement statement;
    if (statement.Prepare(db_.get(), sql) != SQLITE_OK)
      return "(error: " + std::string(sqlite3_errmsg(db_.get())) + ")";
    if (statement.Step() != SQLITE_ROW) return {};
    return statement.Text(0);
  }

 private:
  history::Database db_;
};

// Rows as a run keeps them (PackRow).
inline std::vector<std::string> Packed(const std::vector<ItemRow>& rows) {
  std::vector<std::string> packed;
  for (const ItemRow& row : rows) packed.push_back(PackRow(row));
  return packed;
}

inline Observation Seen(const std::string& id, std::optional<long long> price, std::optional<long long> rate) {
  Observation o;
  o.itemId = id;
  o.price = price;
  o.commissionRate = rate;
  return o;
}

}  // namespace quellix::test
