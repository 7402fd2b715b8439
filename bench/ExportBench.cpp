// Export speed: 100,000 rows with every field to CSV, JSON, a custom format
// and XML (and the share texts of a part of them), written as the program writes them (ExportOrdinaryFiles: one file,
// a temporary name and a rename). The rows are those a run with every
// optional field on collects from the sample site's first 40 items (made from
// memory, without a server), repeated with a running number in the title and
// the addresses so that no two rows are the same.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "BenchPages.h"
#include "core/collect/CollectionEngine.h"
#include "core/collect/Conditions.h"
#include "core/convert/ShareText.h"
#include "core/export/DataExport.h"
#include "core/export/FormatStore.h"
#include "core/export/OrdinaryExport.h"
#include "core/text/Gbk.h"
#include "core/text/Matcher.h"

namespace quellix::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRows = 100000;

const std::vector<ItemRow>& Rows() {
  static const std::vector<ItemRow> rows = [] {
    std::vector<ItemRow> collected = FirstPageRows();
    std::vector<ItemRow> all;
    all.reserve(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
      ItemRow row = collected[i % collected.size()];
      const std::string n = std::to_string(i);
      row.cells[ItemField::Title] += " #" + n;
      row.cells[ItemField::ItemUrl] += "&n=" + n;
      row.cells[ItemField::PromotionLink] += "&n=" + n;
      all.push_back(std::move(row));
    }
    return all;
  }();
  return rows;
}

// Every field variable of the catalogue, tab-separated: a custom format that
// carries every cell.
ExportFormat CustomFormat() {
  std::string text;
  for (ItemField f : AllFields()) {
    if (f != ItemField::Title) text += '\t';
    text += Field(f).variable;
  }
  return ExportFormat{"txt", Gbk("所有字段"), text};
}

std::size_t RowBytes(const std::vector<ItemRow>& rows) {
  std::size_t bytes = 0;
  for (const ItemRow& row : rows) {
    for (const std::string& cell : row.cells) bytes += cell.size();
  }
  return bytes;
}

void BM_Export(benchmark::State& state, std::size_t position) {
  const std::vector<ItemRow>& rows = Rows();
  std::vector<ExportFormat> formats = BuiltInOrdinaryFormats();
  formats.push_back(CustomFormat());
  const std::vector<ColumnHeader> columns = AllFieldsOn();
  const fs::path dir = fs::temp_directory_path() / ("quellix-bench-export-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string chosen = (dir / "goods.out").string();

  std::uintmax_t fileBytes = 0;
  for (auto _ : state) {
    const ExportOutcome outcome = ExportOrdinaryFiles(rows, columns, formats, position, chosen, 1);
    if (!outcome.Ok() || outcome.files.size() != 1) {
      state.SkipWithError(("export failed: " + outcome.fileError).c_str());
      break;
    }
    fileBytes = fs::file_size(outcome.files.front());
  }
  fs::remove_all(dir);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * rows.size()), benchmark::Counter::kIsRate);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * fileBytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
  state.counters["cells_MB"] = static_cast<double>(RowBytes(rows)) / 1e6;
}

BENCHMARK_CAPTURE(BM_Export, csv, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, json, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, custom, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, xml, 0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The exports for other programs (ExportDataFiles), 4,000 rows with every
// field: MB/s of the file written.
constexpr std::size_t kDataRows = 4000;

void BM_DataExport(benchmark::State& state, DataFormat format) {
  const std::span<const ItemRow> rows(Rows().data(), kDataRows);
  const std::vector<ColumnHeader> columns = AllFieldsOn();
  const fs::path dir = fs::temp_directory_path() / ("quellix-bench-data-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string chosen = (dir / "goods.out").string();

  std::uintmax_t fileBytes = 0;
  for (auto _ : state) {
    const ExportOutcome outcome = ExportDataFiles(rows, columns, format, chosen, 1);
    if (!outcome.Ok() || outcome.files.size() != 1) {
      state.SkipWithError(("export failed: " + outcome.fileError).c_str());
      break;
    }
    fileBytes = fs::file_size(outcome.files.front());
  }
  fs::remove_all(dir);
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * rows.size()), benchmark::Counter::kIsRate);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * fileBytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
}

BENCHMARK_CAPTURE(BM_DataExport, json8, DataFormat::Json)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DataExport, jsonl, DataFormat::JsonLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DataExport, csv8, DataFormat::Csv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DataExport, xlsx, DataFormat::Xlsx)->Unit(benchmark::kMillisecond)->UseRealTime();

// Share texts (ShareFileText) of 4,000 rows with every field, in the built-in
// WeChat format and in a format that holds every variable: rows/s and MB/s of
// the UTF-8 text.
void BM_ShareTexts(benchmark::State& state, bool everyVariable) {
  const std::vector<ItemRow> rows(Rows().begin(), Rows().begin() + kDataRows);
  std::string format = convert::DefaultShareTemplates().front().text;
  if (everyVariable) format = Utf8FromGbk(CustomFormat().templateText) + " $(标题)$(券后价)$(短链接)$(佣金)";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = convert::ShareFileText(format, rows, convert::LineEnd::CrLf);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * rows.size()), benchmark::Counter::kIsRate);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * bytes) / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_ShareTexts, wechat, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ShareTexts, every_variable, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quellix::bench

BENCHMARK_MAIN();
