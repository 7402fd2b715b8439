// quellix-cli taobao: the Taobao Assistant file (and its picture folder) for
// a list of item addresses, one per line, read from a file or standard input.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "cli/CliContext.h"
#include "cli/StopSignal.h"
#include "cli/TerminalProgress.h"
#include "core/fetch/HttpFetcher.h"
#include "core/taobao/TaobaoRun.h"
#include "core/text/Gbk.h"

namespace quellix::cli {
namespace {

class TerminalTaobaoSink final : public TaobaoRunSink {
 public:
  explicit TerminalTaobaoSink(TerminalProgress& progress) : progress_(progress) {}

  void RunStarted(int total) override {
    progress_.SetMaximum(static_cast<std::size_t>(total));
    progress_.Show(0);
  }
  void Progress(int done, int) override { progress_.Show(static_cast<std::size_t>(done)); }
  void RunFinished(const TaobaoRunResult&) override { progress_.Finish(); }

 private:
  TerminalProgress& progress_;
};

}  // namespace

int RunTaobaoCommand(CliContext& context, std::vector<std::string>& args) {
  std::string outFile;
  std::string province;
  std::string city;
  std::optional<std::string> addressFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto takeValue = [&](const char* option, std::string* value) -> std::optional<bool> {
      const std::string name(option);
      if (arg == name) {
        if (i + 1 >= args.size()) return false;
        *value = args[++i];
        return true;
      }
      if (arg.rfind(name + "=", 0) == 0) {
        *value = arg.substr(name.size() + 1);
        return true;
      }
      return std::nullopt;
    };
    std::optional<bool> taken;
    if ((taken = takeValue("--out", &outFile)) || (taken = takeValue("--province", &province)) ||
        (taken = takeValue("--city", &city))) {
      if (!*taken) return UsageError(arg + " needs a value");
    } else if (arg != "-" && arg.rfind("--", 0) == 0) {
      return UsageError("taobao: unknown option " + arg);
    } else if (addressFile) {
      return UsageError("taobao: only one address file");
    } else {
      addressFile = arg;
    }
  }
  if (outFile.empty()) return UsageError("taobao needs --out FILE.csv");

  std::string text;
  if (!addressFile || *addressFile == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(*addressFile, std::ios::binary);
    if (!in) return UsageError("cannot read " + *addressFile);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
  }

  TaobaoRunInput input;
  input.addresses = SplitAddressLines(GbkFromUtf8(text));
  if (input.addresses.empty()) return UsageError("商品地址都没，怎么采集啊……二级蛋疼中");
  input.place.province = GbkFromUtf8(province);
  input.place.city = GbkFromUtf8(city);
  input.basePath = BasePathFromFileName(outFile);

  TaobaoRunResult result;
  {
    StopFlags flags;
    HttpFetcher fetcher(flags);
    TerminalProgress progress(context.stderrIsTerminal && !context.quiet, "taobao");
    TerminalTaobaoSink sink(progress);
    StopSignalScope signals(flags);
    result = RunTaobaoCollection(input, fetcher, context.hosts, flags, sink);
  }

  std::printf("%s\n", result.AnyRowAdded() ? "淘宝商品采集完毕……" : "没有采集到商品，敬请原谅……");
  std::printf("%zu of %d addresses\n", result.rows.size(), result.taken);
  if (result.fileError) {
    std::fprintf(stderr, "quellix-cli: cannot write %s: %s\n", result.fileError->path.c_str(),
                 result.fileError->reason.c_str());
    return kExitFileError;
  }
  std::printf("written: %s\n", result.csvPath.c_str());
  return result.AnyRowAdded() ? kExitOk : kExitNoData;
}

}  // namespace quellix::cli
