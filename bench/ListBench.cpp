// The desktop program's result list (offscreen): appending 4,000 rows one by
// one as a run does (append, bring the new row into view, let the event loop
// lay out and paint) and sorting them by a numeric and by a text column.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchPages.h"
#include "core/collect/CollectionEngine.h"
#include "core/collect/Conditions.h"
#include "core/text/Matcher.h"
#include "gui/mainwindow/ResultListView.h"
#include "gui/run/ResultListModel.h"

namespace quellix::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kListRows = 4000;
constexpr int kPriceColumn = 3;  // field 2 商品价格: sorted by number
constexpr int kTitleColumn = 1;  // field 0 商品标题: sorted as text

// The 40 rows of the sample site's first page with every field, repeated to
// 4,000 with a running number in the title and scattered prices, so that
// neither sort meets long runs of equal keys.
const std::vector<ItemRow>& ListRows() {
  static const std::vector<ItemRow> rows = [] {
    std::vector<ItemRow> collected = FirstPageRows();
    std::vector<ItemRow> all;
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < kListRows; ++i) {
      ItemRow row = collected[i % collected.size()];
      state = state * 1664525u + 1013904223u;
      row.cells[ItemField::Title] = std::to_string(state % 1000) + " " + row.cells[ItemField::Title];
      state = state * 1664525u + 1013904223u;
      row.cells[ItemField::Price] = std::to_string(state % 100000 / 100) + "." + std::to_string(state % 90 + 10) + " " +
                                    row.cells[ItemField::Price].substr(row.cells[ItemField::Price].find(' ') + 1);
      all.push_back(std::move(row));
    }
    return all;
  }();
  return rows;
}

struct ListWindow {
  ResultListModel model;
  ResultListView view;

  ListWindow() {
    model.SetColumns(AllFieldsOn());
    view.SetListModel(&model);
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
  }

  // What the window thread does for each row of a run.
  void AppendAsRunDoes(const ItemRow& row) {
    model.AppendRow(row, true);
    const int last = model.RowCount() - 1;
    view.scrollTo(model.index(last, std::max(0, view.columnAt(0))), QAbstractItemView::EnsureVisible);
    QApplication::processEvents();
  }

  void Fill() {
    model.Clear();
    for (const ItemRow& row : ListRows()) model.AppendRow(row, true);
    QApplication::processEvents();
  }
};

void BM_ListAppend4000(benchmark::State& state) {
  ListWindow window;
  double slowest = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    window.model.Clear();
    QApplication::processEvents();
    state.ResumeTiming();
    for (const ItemRow& row : ListRows()) {
      const Clock::time_point start = Clock::now();
      window.AppendAsRunDoes(row);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      slowest = std::max(slowest, seconds);
      total += seconds;
    }
  }
  const double rows = static_cast<double>(state.iterations() * kListRows);
  state.counters["ms_per_row"] = total / rows * 1e3;
  state.counters["slowest_row_ms"] = slowest * 1e3;
}
BENCHMARK(BM_ListAppend4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two parts of an append as a run makes it: the model and the scrolling
// alone (no event processed) ...
void BM_ListAppend4000_WithoutPaint(benchmark::State& state) {
  ListWindow window;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    window.model.Clear();
    QApplication::processEvents();
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    for (const ItemRow& row : ListRows()) {
      window.model.AppendRow(row, true);
      const int last = window.model.RowCount() - 1;
      window.view.scrollTo(window.model.index(last, std::max(0, window.view.columnAt(0))),
                           QAbstractItemView::EnsureVisible);
    }
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["ms_per_row"] = total / static_cast<double>(state.iterations() * kListRows) * 1e3;
}
BENCHMARK(BM_ListAppend4000_WithoutPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// ... and the repaint of the visible rows that each append leads to.
void BM_ListRepaintVisibleRows(benchmark::State& state) {
  ListWindow window;
  window.Fill();
  window.view.scrollToBottom();
  QApplication::processEvents();
  for (auto _ : state) window.view.viewport()->repaint();
  state.counters["visible_rows"] =
      window.view.viewport()->height() / window.view.verticalHeader()->defaultSectionSize();
}
BENCHMARK(BM_ListRepaintVisibleRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// One click on a column header: Sort as HeaderClicked calls it, timed
// alone; the repaint that follows is a second figure.
void BM_ListSort4000(benchmark::State& state, int column) {
  ListWindow window;
  double repaint = 0;
  for (auto _ : state) {
    window.Fill();  // back to collection order
    const Clock::time_point start = Clock::now();
    window.model.Sort(column, true);
    const Clock::time_point sorted = Clock::now();
    window.view.viewport()->repaint();
    QApplication::processEvents();
    repaint += std::chrono::duration<double>(Clock::now() - sorted).count();
    state.SetIterationTime(std::chrono::duration<double>(sorted - start).count());
  }
  state.counters["repaint_ms"] = repaint / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK_CAPTURE(BM_ListSort4000, numeric_price, kPriceColumn)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_ListSort4000, text_title, kTitleColumn)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace quellix::bench

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
