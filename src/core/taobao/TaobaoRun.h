#pragma once

// The item-by-address run: for each address, the item XML from the API tool
// page, one row of the Taobao list, its Taobao Assistant values, picture and
// file line; at the end the Taobao Assistant file. Plain synchronous code: it
// reports to a sink and reads StopFlags, and runs on whatever thread calls it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/GatewayClient.h"
#include "core/collect/RunLog.h"
#include "core/convert/Converter.h"
#include "core/taobao/AssistantColumns.h"
#include "core/taobao/AssistantCsv.h"

namespace quellix {

class Hosts;
class PageFetcher;
struct StopFlags;

// A run takes at most this many addresses; longer lists are cut.
inline constexpr int kMaxTaobaoAddresses = 128;

struct TaobaoRunInput {
  std::vector<std::string> addresses;  // GBK, one per line, as typed (an empty line is an address too)
  AssistantPlace place;                // the province and city fields as they were at the start
  std::string basePath;                // native path: the chosen file name without its extension
  // With an app key and a secret: the rows come from the open platform
  // (taobao.tbk.item.info.upgrade.get, kItemInfoBatch ids a call, through the
  // fetcher) instead of the tool page; the log notes the columns left empty.
  std::optional<api::ApiCredentials> api;
  // With api: a line naming its item only behind a short link or a 口令 is
  // resolved as the conversion resolves it (convert::ResolveMaterialItems):
  // the 口令 with the ad zone of this PID (mm_A_B_C), short links through
  // shortLinks, which must not follow redirects (hop by hop, never off the
  // platform). A line that cannot be resolved is logged with the reason.
  std::string pid;
  convert::LinkFetch shortLinks;
};

// A file that could not be written.
struct TaobaoFileError {
  std::string path;    // native path
  std::string reason;  // the system's reason
};

struct TaobaoRunResult {
  int taken = 0;                             // addresses taken (the counter total)
  int linesWritten = 0;                      // lines built (the progress position at the end)
  bool stopped = false;                      // the stop flag ended the loop
  std::vector<AssistantRow> rows;            // the list as the run left it (converted values)
  std::string csvPath;                       // basePath + ".csv"
  std::optional<TaobaoFileError> fileError;  // set when the file could not be written
  RunLog log;  // each address taken; an address without an id, an unknown item, a failed picture

  bool AnyRowAdded() const { return !rows.empty(); }
};

// What the run reports, in order, on the calling thread. A GUI adapter
// forwards each call to the window thread (RowAdded and RowConverted as
// blocking calls, so the list holds the row before the run goes on).
class TaobaoRunSink {
 public:
  virtual ~TaobaoRunSink() = default;
  // The list was emptied; total addresses will be taken. Progress maximum
  // total, position 0, counter "0/total".
  virtual void RunStarted(int /*total*/) {}
  // Row index was appended to the list, filled from the item.
  virtual void RowAdded(std::size_t /*index*/, const AssistantRow& /*row*/) {}
  // Row index now holds its Taobao Assistant values.
  virtual void RowConverted(std::size_t /*index*/, const AssistantRow& /*row*/) {}
  // A line was built: progress position done, counter "done/total".
  virtual void Progress(int /*done*/, int /*total*/) {}
  // The file was written (or not: result.fileError) and the run is over.
  virtual void RunFinished(const TaobaoRunResult& /*result*/) {}
};

// The run. The caller clears control.stopRequested before it starts the run
// (a stop confirmed once the worker exists must not be lost); the run ends
// after the address in progress once stopRequested (or abortRequested) is
// set. Creates the picture folder basePath (an existing folder or a failure
// is not an error) and always writes basePath.csv: the header, then one line
// per item, also when the run was stopped or collected nothing. An address
// without an item number, an answer that does not parse or holds no item
// gives no row and no line; it goes into the result's log, like a picture
// that could not be stored. Returns what RunFinished got.
TaobaoRunResult RunTaobaoCollection(const TaobaoRunInput& input, PageFetcher& fetcher, const Hosts& hosts,
                                    StopFlags& control, TaobaoRunSink& sink);

// The lines of an address list as an edit control holds them: split at CR LF,
// LF or CR; a line break at the very end does not start another line.
std::vector<std::string> SplitAddressLines(std::string_view text);

// The chosen file name without its extension (the base path of a run).
std::string BasePathFromFileName(const std::string& fileName);
// The Taobao Assistant file a run with this base path writes: basePath + ".csv".
std::string TaobaoFileName(const std::string& basePath);

}  // namespace quellix
