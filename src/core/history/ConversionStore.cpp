/*
 * Keeps conversion refusals and results in two SQLite tables, with one prepared statement per
 * operation. The constructor opens the file and creates the tables; a failure there, in preparing
 * a statement or in a write sets fault_. Nothing resets that flag, and from then on reads find
 * nothing and writes do nothing.
 */
#include "core/history/ConversionStore.h"

#include <chrono>
#include <filesystem>

#include "core/history/SqliteHandles.h"
#include "core/platform/Utf8Path.h"

namespace quellix {

struct ConversionStore::Impl {
  history::Database db;
};

namespace {

// app_key as primary key allows one refusal per key. conversions may hold many rows per material,
// and its index matches the lookup in Kept.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS conversion_refusals ("
    " app_key TEXT PRIMARY KEY, refused_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS conversions ("
    " id INTEGER PRIMARY KEY, material TEXT NOT NULL, result TEXT NOT NULL, converted_at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS conversions_by_material ON conversions (material, converted_at);";

}  // namespace

ConversionStore::ConversionStore(const std::string& path) : impl_(std::make_unique<Impl>()) {
  std::error_code ec;
  const std::filesystem::path file = platform::Utf8Path(path);
  // The error code is not examined: if the folder is missing, the open below fails and sets
  // fault_.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite usually hands back a handle even when opening fails, so it goes to its owner before rc
  // is looked at.
  impl_->db = history::Database(raw);
  if (rc != SQLITE_OK) {
    fault_ = true;
    return;
  }
  // Set before the schema runs, so that this too waits up to two seconds for another connection's
  // lock.
  sqlite3_busy_timeout(raw, 2000);
  if (sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) fault_ = true;
}

ConversionStore::~ConversionStore() = default;

long long ConversionStore::NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool ConversionStore::ConversionRefused(const std::string& appKey, long long now) {
  if (fault_) return false;
  history::Statement s;
  if (s.Prepare(impl_->db.get(), "SELECT refused_at FROM conversion_refusals WHERE app_key = ?") != SQLITE_OK) {
    fault_ = true;
    return false;
  }
  s.Bind(1, std::string_view(appKey));
  if (s.Step() != SQLITE_ROW) return false;
  const long long at = s.Int(0);
  // A refusal stamped later than now, as after the clock was set back, does not count. One made at
  // 1000 holds up to 87399 and has lapsed at 87400.
  return at <= now && now - at < kRefusalSeconds;
}

void ConversionStore::RememberRefusal(const std::string& appKey, long long now) {
  if (fault_) return;
  history::Statement s;
  // Replacing the key's row restarts the period from now.
  if (s.Prepare(impl_->db.get(), "INSERT OR REPLACE INTO conversion_refusals (app_key, refused_at) VALUES (?, ?)") !=
      SQLITE_OK) {
    fault_ = true;
    return;
  }
  s.Bind(1, std::string_view(appKey));
  s.Bind(2, now);
  if (s.Step() != SQLITE_DONE) fault_ = true;
}

// Adds a row even if the material is already there; Kept picks among them.
void ConversionStore::Keep(const std::string& material, const std::string& result, long long now) {
  if (fault_) return;
  history::Statement s;
  if (s.Prepare(impl_->db.get(), "INSERT INTO conversions (material, result, converted_at) VALUES (?, ?, ?)") !=
      SQLITE_OK) {
    fault_ = true;
    return;
  }
  s.Bind(1, std::string_view(material));
  s.Bind(2, std::string_view(result));
  s.Bind(3, now);
  if (s.Step() != SQLITE_DONE) fault_ = true;
}

std::optional<std::string> ConversionStore::Kept(const std::string& material, long long since) {
  if (fault_) return std::nullopt;
  history::Statement s;
  // id breaks ties within one second: of two results stored at 100, the one inserted later
  // normally wins. A row exactly at since still qualifies.
  if (s.Prepare(impl_->db.get(),
                "SELECT result FROM conversions WHERE material = ? AND converted_at >= ? "
                "ORDER BY converted_at DESC, id DESC LIMIT 1") != SQLITE_OK) {
    fault_ = true;
    return std::nullopt;
  }
  s.Bind(1, std::string_view(material));
  s.Bind(2, since);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return s.Text(0);
}

}  // namespace quellix
