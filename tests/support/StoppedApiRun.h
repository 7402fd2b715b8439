#pragma once

// An item history holding one unfinished run of the API source, as a run of
// three pages (120 rows, asked for 100 to an answer) that was stopped after
// its first answer leaves it: two rows kept, "carried-one" and "carried-two".

#include <string>
#include <vector>

#include "core/history/HistoryRecorder.h"
#include "core/history/HistoryStore.h"
#include "core/history/PackedRow.h"
#include "core/text/ProfileFile.h"

namespace quellix::testing {

// False when the history could not be written.
inline bool StoreStoppedApiRun(const std::string& historyFile) {
  ProfileFile profile;
  profile.WriteString("Condition", "m_pid", "mm_1_2_3");
  profile.WriteString("Condition", "m_pagesize", "2");
  RunConditions conditions = RunConditionsOf(profile);
  conditions.emplace_back(kRunSourceKey, "api");
  conditions.emplace_back("Run.method", "taobao.tbk.dg.material.optional.upgrade");
  conditions.emplace_back("Run.page_size", "100");
  HistoryStore store(historyFile);
  const long long run = store.BeginRun(conditions, 3, HistoryStore::NowSeconds());
  std::vector<ItemRow> rows(2);
  rows[0].cells[ItemField::Title] = "carried-one";
  rows[1].cells[ItemField::Title] = "carried-two";
  store.PageFinished(run, 1, {PackRow(rows[0]), PackRow(rows[1])}, {}, HistoryStore::NowSeconds());
  return run > 0 && store.Available();
}

}  // namespace quellix::testing
