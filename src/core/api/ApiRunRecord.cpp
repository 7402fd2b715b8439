/*
 * Writes down what a run was asked with and puts it back when the run is continued; RunValue takes
 * the first entry of a key and cannot tell a missing one from an empty one.
 */
#include "core/api/ApiRunRecord.h"

#include <utility>

namespace quellix::api {

RunConditions ApiRunRecord(const ApiSearchSetup& setup) {
  RunConditions record;
  record.emplace_back(kRunSourceKey, SourceName(ObservationSource::Api));
  record.emplace_back(kRunMethodKey, setup.method);
  record.emplace_back(kRunMaterialKey, setup.materialId);
  record.emplace_back(kRunPageSizeKey, std::to_string(PlanPaging(setup.conditions.Pages()).pageSize));
  return record;
}

std::string RunValue(const RunConditions& conditions, std::string_view key) {
  for (const auto& [name, value] : conditions) {
    if (name == key) return value;
  }
  return {};
}

bool ContinueApiRun(UnfinishedRun run, ApiSearchSetup& setup, RecorderOptions& recording) {
  // Compared before anything is written, since page 3 begins at item 201 with pages of 100 but at
  // 81 with pages of 40.
  const std::string pageSize = RunValue(run.conditions, kRunPageSizeKey);
  if (pageSize != std::to_string(PlanPaging(setup.conditions.Pages()).pageSize)) return false;
  if (std::string method = RunValue(run.conditions, kRunMethodKey); !method.empty()) setup.method = std::move(method);
  // Unlike the method, an empty material id is taken over.
  setup.materialId = RunValue(run.conditions, kRunMaterialKey);
  setup.firstPage = run.lastPage + 1;
  recording.firstPage = setup.firstPage;
  recording.runId = run.id;
  recording.carriedRows = std::move(run.rows);
  return true;
}

}  // namespace quellix::api
