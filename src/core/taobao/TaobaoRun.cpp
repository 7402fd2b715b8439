/*
 * Runs a collection over the address list: each line becomes a row, its picture is stored and its
 * line is added to the file text, which is written once at the end. Rows come either from the tool
 * page, one fetch sequence per line, or, when API credentials are given, from ApiRows, for which
 * ResolvedIds first settles the id of every line. Both routes meet in AddRowLine. A line that
 * gives no row is logged and the run moves on. The stop flags are shared with the caller and end
 * the loop after the current line; what was gathered by then is still written.
 */
#include "core/taobao/TaobaoRun.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "core/convert/Converter.h"
#include "core/fetch/PageFetcher.h"
#include "core/platform/Utf8Path.h"
#include "core/settings/Hosts.h"
#include "core/taobao/ItemXml.h"
#include "core/taobao/TaobaoAddress.h"
#include "core/taobao/TaobaoApiItems.h"
#include "core/taobao/TaobaoItem.h"

namespace quellix {
namespace {

// Either flag ends the run and also silences failure entries, so that an item disturbed by the
// stop is not logged as failed.
bool StopSet(const StopFlags& control) {
  return control.stopRequested.load() || control.abortRequested.load();
}

// The rows of the open platform for a run's item ids, asked for in batches
// of kItemInfoBatch as the run reaches them.
class ApiRows {
 public:
  // Keeps the first occurrence of each id that is not empty, so "5", "", "5", "7" leaves "5", "7"
  // and no id is requested twice. The client's fetch function holds a reference to fetcher, which
  // must outlive this object.
  ApiRows(const api::ApiCredentials& credentials, PageFetcher& fetcher, std::vector<std::string> ids)
      : client_(credentials, [&fetcher](const std::string& url) { return fetcher.Fetch(url); }) {
    std::set<std::string> seen;
    for (std::string& id : ids) {
      if (!id.empty() && seen.insert(id).second) ids_.push_back(std::move(id));
    }
  }

  // The row of item id, or nullptr with *problem set when the call failed
  // (empty when the answer did not hold the item).
  const AssistantRow* Row(const std::string& id, std::string* problem) {
    const auto asked = std::find(ids_.begin(), ids_.end(), id);
    // The position among the distinct ids decides the batch: with a batch size of 20, position 45
    // falls in batch 2, which covers positions 40 to 59 or up to the last id.
    const std::size_t batch = static_cast<std::size_t>(asked - ids_.begin()) / convert::kItemInfoBatch;
    // The batch is marked before the call, so a failed one is not asked for again; its other ids
    // find the same reason in problems_.
    if (asked != ids_.end() && fetched_.insert(batch).second) {
      const auto first = ids_.begin() + static_cast<long>(batch * convert::kItemInfoBatch);
      const auto last = ids_.begin() + static_cast<long>(std::min(ids_.size(), (batch + 1) * convert::kItemInfoBatch));
      std::string failed;
      // merge adds rows without replacing those already held, and map nodes do not move, so
      // pointers returned by earlier calls stay valid.
      rows_.merge(FetchApiItemRows(client_, std::vector<std::string>(first, last), &failed));
      if (!failed.empty()) problems_[batch] = failed;
    }
    // Rows are searched before problems, so a row already held is returned whatever became of this
    // id's own batch.
    const auto row = rows_.find(id);
    if (row != rows_.end()) return &row->second;
    const auto why = problems_.find(batch);
    if (why != problems_.end()) *problem = why->second;
    return nullptr;
  }

 private:
  api::GatewayClient client_;
  std::vector<std::string> ids_;
  std::set<std::size_t> fetched_;
  std::map<std::string, AssistantRow> rows_;
  std::map<std::size_t, std::string> problems_;
};

// The item id of each line taken for the API route: the id the line names,
// else the one behind its short link or 口令; *unresolved gets the reason
// for each line whose material gave none.
std::vector<std::string> ResolvedIds(const TaobaoRunInput& input, int taken, PageFetcher& fetcher, const Hosts& hosts,
                                     const StopFlags& control, std::map<std::size_t, std::string>* unresolved) {
  std::vector<std::string> ids;
  std::vector<convert::Material> materials;
  std::vector<std::size_t> lines;
  for (int i = 0; i < taken; ++i) {
    const std::string& line = input.addresses[static_cast<std::size_t>(i)];
    // One entry is added for every line, empty ones included, so that an index into ids is also
    // the index of the line.
    ids.push_back(ItemIdFromAddress(TaobaoItemAddress(line)));
    if (!ids.back().empty()) continue;
    if (std::optional<convert::Material> material = UnresolvedMaterial(line)) {
      materials.push_back(std::move(*material));
      // Grows together with materials: lines[k] is the line that materials[k] came from, which is
      // how the results find their way back below.
      lines.push_back(static_cast<std::size_t>(i));
    }
  }
  if (materials.empty()) return ids;
  convert::ConvertSetup setup;
  // input.api is dereferenced unchecked, so this function may be called only when the run has
  // credentials.
  setup.credentials = *input.api;
  setup.pid = input.pid;
  setup.shortLinkHost = hosts.Get(HostKind::ShortLink);
  setup.connections = 1;
  // Stands in when the run brings no function for short links: each such fetch then reports a
  // failure, where calling an empty std::function would throw.
  const convert::LinkFetch refused = [](const std::string&) {
    FetchResult none;
    none.error = FetchError::NoReason;
    return none;
  };
  const std::vector<convert::MaterialItem> found = convert::ResolveMaterialItems(
      materials, setup, [&fetcher](const std::string& url) { return fetcher.Fetch(url); },
      input.shortLinks ? input.shortLinks : refused, &control.stopRequested);
  // Result k is taken as the answer for material k. Either the line's id is filled in or the
  // reason is kept, so a line listed in unresolved still has an empty id.
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (found[k].itemId.empty()) {
      (*unresolved)[lines[k]] = found[k].reason;
    } else {
      ids[lines[k]] = found[k].itemId;
    }
  }
  return ids;
}

}  // namespace

namespace {

// The last row of the list reported, converted, its picture stored and its
// line added to the file text.
void AddRowLine(TaobaoRunResult& result, const TaobaoRunInput& input, PageFetcher& fetcher, const StopFlags& control,
                TaobaoRunSink& sink, std::string& fileText, int item) {
  // The caller must have appended the row just before. The reference into result.rows holds only
  // until the next row is added, which does not happen in here.
  const std::size_t index = result.rows.size() - 1;
  AssistantRow& row = result.rows.back();
  // Reported before the conversion, so the sink first sees the values as collected and then,
  // through RowConverted, as they stand in the file.
  sink.RowAdded(index, row);
  ConvertAssistantValues(row, input.place);
  // Copied first because a successful StoreItemPicture replaces the address in this cell. The log
  // entry needs that address, and an empty one means there was no picture to fetch, which is not
  // logged as a failure.
  const std::string picture = row.Cell(kColPicture);
  if (!StoreItemPicture(row, fetcher, input.basePath) && !picture.empty() && !StopSet(control)) {
    result.log.Add(RunLogEntry{item + 1,
                               RunStep::Picture,
                               picture + std::string(kPictureRendition),
                               RunFailure::Failed,
                               0,
                               RunFallback::None,
                               {}});
  }
  // Has to follow the picture step: quotes around the address would become part of the download
  // address and of the picture name.
  QuoteAssistantCells(row);
  sink.RowConverted(index, row);
  fileText += AssistantCsvLine(row);
  fileText += "\r\n";
  // Counts lines added to the text in memory; the file itself is written only after the loop.
  ++result.linesWritten;
  sink.Progress(result.linesWritten, result.taken);
}

}  // namespace

TaobaoRunResult RunTaobaoCollection(const TaobaoRunInput& input, PageFetcher& fetcher, const Hosts& hosts,
                                    StopFlags& control, TaobaoRunSink& sink) {
  TaobaoRunResult result;
  result.csvPath = TaobaoFileName(input.basePath);
  {
    std::error_code ignored;
    // The folder takes the pictures, while the CSV lies beside it: base path "D:/run" gives the
    // folder "D:/run" and the file "D:/run.csv". Only the last level is created, and an error is
    // ignored, as it is when the folder already exists.
    std::filesystem::create_directory(platform::Utf8Path(input.basePath), ignored);
  }

  ItemXmlDocument document;
  std::string fileText = AssistantCsvHeader();
  // Addresses beyond kMaxTaobaoAddresses are left out of the run, and progress is counted against
  // this capped number.
  result.taken = static_cast<int>(std::min<std::size_t>(input.addresses.size(), kMaxTaobaoAddresses));
  sink.RunStarted(result.taken);

  std::optional<ApiRows> apiRows;
  std::vector<std::string> ids(static_cast<std::size_t>(result.taken));
  std::map<std::size_t, std::string> unresolved;  // line -> why its material gave no item (GBK)
  if (input.api) {
    // All short links and similar materials are resolved before the first row, so that ApiRows
    // knows every id and can fill its batches.
    ids = ResolvedIds(input, result.taken, fetcher, hosts, control, &unresolved);
    apiRows.emplace(*input.api, fetcher, ids);
    result.log.AddNote(ApiEmptyColumnsNote());
  }

  for (int i = 0; i < result.taken; ++i) {
    const std::string& address = input.addresses[static_cast<std::size_t>(i)];
    result.log.CountItem();
    const auto logFailure = [&](RunStep step, const std::string& where, RunFailure failure) {
      if (!StopSet(control)) result.log.Add(RunLogEntry{i + 1, step, where, failure, 0, RunFallback::None, {}});
    };
    const std::string asked = TaobaoItemAddress(address);
    const std::string id = apiRows ? ids[static_cast<std::size_t>(i)] : ItemIdFromAddress(asked);
    // Stays empty on the API route, where the tool page is not asked; the branches below therefore
    // test apiRows before they test xml.
    const std::string xml = apiRows ? std::string() : FetchItemXml(asked, fetcher, hosts);
    std::string problem;
    const AssistantRow* apiRow = apiRows && !id.empty() ? apiRows->Row(id, &problem) : nullptr;
    const auto why = unresolved.find(static_cast<std::size_t>(i));
    // Comes before the test for an empty id: these lines have no id either, and would otherwise be
    // logged without the reason their material gave.
    if (why != unresolved.end()) {
      if (!StopSet(control)) {
        result.log.Add(
            RunLogEntry{i + 1, RunStep::ItemAddress, address, RunFailure::NoItemId, 0, RunFallback::None, why->second});
      }
    } else if (id.empty()) {
      logFailure(RunStep::ItemAddress, address, RunFailure::NoItemId);
    } else if (apiRows && apiRow == nullptr) {
      if (!StopSet(control)) {
        result.log.Add(RunLogEntry{i + 1, RunStep::ItemAnswer, address,
                                   problem.empty() ? RunFailure::UnknownItem : RunFailure::Failed, 0, RunFallback::None,
                                   problem});
      }
    } else if (apiRows) {
      // Copied, because AddRowLine converts and quotes the row in place. A second line with the
      // same id must start again from the untouched row in ApiRows.
      result.rows.push_back(*apiRow);
      AddRowLine(result, input, fetcher, control, sink, fileText, i);
    } else if (xml.empty()) {
      logFailure(RunStep::ItemAnswer, address, RunFailure::Failed);
    } else if (!document.Load(xml)) {
      logFailure(RunStep::ItemAnswer, address, RunFailure::NotParsed);
    } else if (document.Item() == nullptr) {
      document.Clear();
      logFailure(RunStep::ItemAnswer, address, RunFailure::UnknownItem);
    } else {
      // The item node belongs to document, so the row has to be filled before Clear frees it.
      AddItemRow(result.rows, document.Item());
      document.Clear();
      AddRowLine(result, input, fetcher, control, sink, fileText, i);
    }
    // Checked after the line has been handled, so a stop lets the current line finish, and even a
    // stop set beforehand lets the first line through.
    if (StopSet(control)) {
      result.stopped = true;
      break;
    }
  }

  std::string reason;
  // Written after a stop and with no rows as well; the file then holds the header and whatever
  // lines there are. A failure is put in the result before RunFinished, so the sink sees it too.
  if (!WriteUtf16File(result.csvPath, fileText, true, &reason)) {
    result.fileError = TaobaoFileError{result.csvPath, reason};
  }
  sink.RunFinished(result);
  return result;
}

std::vector<std::string> SplitAddressLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF counts as one line end, a lone CR or LF as one each. "a\r\n\r\nb\n" gives "a", "" and
    // "b": empty lines are kept, but a final line end adds none.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string BasePathFromFileName(const std::string& fileName) {
  // Only the last extension goes: "items.v2.csv" becomes "items.v2", and a name without an
  // extension stays as it is. TaobaoFileName then appends ".csv" to the result.
  return platform::Utf8Text(platform::Utf8Path(fileName).replace_extension());
}

std::string TaobaoFileName(const std::string& basePath) {
  return basePath + ".csv";
}

}  // namespace quellix
