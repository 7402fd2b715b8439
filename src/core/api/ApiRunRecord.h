#pragma once

// What the item history keeps with a run from the open platform's API, so
// that a stopped run can be continued as a page run is: the source, the
// search method, the material id and the page size, beside the conditions
// that give the other parameters. A continued run asks for the page after
// the last answer it finished, with the method and parameters it began with,
// whatever the settings say now.

#include <string>
#include <string_view>

#include "core/api/ApiSearch.h"
#include "core/history/HistoryRecorder.h"

namespace quellix::api {

inline constexpr std::string_view kRunMethodKey = "Run.method";
inline constexpr std::string_view kRunMaterialKey = "Run.material_id";
inline constexpr std::string_view kRunPageSizeKey = "Run.page_size";

// The keys above and kRunSourceKey ("api") for a run with this setup, to go
// after the conditions given to HistoryStore::BeginRun.
RunConditions ApiRunRecord(const ApiSearchSetup& setup);

// The value of a key kept with a run, or empty.
std::string RunValue(const RunConditions& conditions, std::string_view key);

// Sets up an API run that continues `run` (an API run, !IsPageRun): the
// recorded method and material id, the page after the last one finished,
// the rows it had listed passed on first. False, with nothing changed, when
// the page size of these conditions is not the one the run was asked with
// (its pages would not line up).
bool ContinueApiRun(UnfinishedRun run, ApiSearchSetup& setup, RecorderOptions& recording);

}  // namespace quellix::api
