#include "core/taobao/TaobaoRun.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/fetch/PageFetcher.h"
#include "core/settings/Hosts.h"
#include "core/taobao/ItemXml.h"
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
  result.csvPath = input.basePath + ".csv";
  {
    std::error_code ignored;
    std::filesystem::create_directory(input.basePath, ignored);
  }

  ItemXmlDocument document;
  std::string fileText = AssistantCsvHeader();
  result.taken = static_cast<int>(std::min<std::size_t>(input.addresses.size(), kMaxTaobaoAddresses));
  sink.RunStarted(result.taken);

  for (int i = 0; i < result.taken; ++i) {
    const std::string xml = FetchItemXml(input.addresses[static_cast<std::size_t>(i)], fetcher, hosts);
    if (!xml.empty() && document.Load(xml)) {
      const std::size_t index = result.rows.size();
      AssistantRow& row = AddItemRow(result.rows, document.Item());
      document.Clear();
      sink.RowAdded(index, row);
      ConvertRowForAssistant(row, input.place, fetcher, input.basePath);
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
  return std::filesystem::path(fileName).replace_extension().string();
}

}  // namespace quellix
