#include "core/taobao/TaobaoRun.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/fetch/PageFetcher.h"
#include "core/platform/Utf8Path.h"
#include "core/settings/Hosts.h"
#include "core/taobao/ItemXml.h"
#include "core/taobao/TaobaoAddress.h"
#include "core/taobao/TaobaoItem.h"

namespace quellix {
namespace {

bool StopSet(const StopFlags& control) {
  return control.stopRequested.load() || control.abortRequested.load();
}

}  // namespace

TaobaoRunResult RunTaobaoCollection(const TaobaoRunInput& input, PageFetcher& fetcher, const Hosts& hosts,
                                    StopFlags& control, TaobaoRunSink& sink) {
  TaobaoRunResult result;
  result.csvPath = TaobaoFileName(input.basePath);
  {
    std::error_code ignored;
    std::filesystem::create_directory(platform::Utf8Path(input.basePath), ignored);
  }

  ItemXmlDocument document;
  std::string fileText = AssistantCsvHeader();
  result.taken = static_cast<int>(std::min<std::size_t>(input.addresses.size(), kMaxTaobaoAddresses));
  sink.RunStarted(result.taken);

  for (int i = 0; i < result.taken; ++i) {
    const std::string& address = input.addresses[static_cast<std::size_t>(i)];
    result.log.CountItem();
    const auto logFailure = [&](RunStep step, const std::string& where, RunFailure failure) {
      if (!StopSet(control)) result.log.Add(RunLogEntry{i + 1, step, where, failure, 0, RunFallback::None, {}});
    };
    const std::string asked = TaobaoItemAddress(address);
    const std::string xml = FetchItemXml(asked, fetcher, hosts);
    if (ItemIdFromAddress(asked).empty()) {
      logFailure(RunStep::ItemAddress, address, RunFailure::NoItemId);
    } else if (xml.empty()) {
      logFailure(RunStep::ItemAnswer, address, RunFailure::Failed);
    } else if (!document.Load(xml)) {
      logFailure(RunStep::ItemAnswer, address, RunFailure::NotParsed);
    } else if (document.Item() == nullptr) {
      document.Clear();
      logFailure(RunStep::ItemAnswer, address, RunFailure::UnknownItem);
    } else {
      const std::size_t index = result.rows.size();
      AssistantRow& row = AddItemRow(result.rows, document.Item());
      document.Clear();
      sink.RowAdded(index, row);
      ConvertAssistantValues(row, input.place);
      const std::string picture = row.Cell(kColPicture);
      if (!StoreItemPicture(row, fetcher, input.basePath) && !picture.empty()) {
        logFailure(RunStep::Picture, picture + std::string(kPictureRendition), RunFailure::Failed);
      }
      QuoteAssistantCells(row);
      sink.RowConverted(index, row);
      fileText += AssistantCsvLine(row);
      fileText += "\r\n";
      ++result.linesWritten;
      sink.Progress(result.linesWritten, result.taken);
    }
    if (StopSet(control)) {
      result.stopped = true;
      break;
    }
  }

  std::string reason;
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
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string BasePathFromFileName(const std::string& fileName) {
  return platform::Utf8Text(platform::Utf8Path(fileName).replace_extension());
}

std::string TaobaoFileName(const std::string& basePath) {
  return basePath + ".csv";
}

}  // namespace quellix
