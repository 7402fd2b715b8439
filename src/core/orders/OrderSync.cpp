/*
 * SyncOrders cuts the span from SyncStart to now into planned windows, and several workers take
 * them from one queue. Each worker reads a window through ReadWindow, which fetches page after
 * page by way of CallWithRetries. How the read ended decides what follows: its lines are merged,
 * shorter windows take its place, it counts as missing, or all workers stop. The queue, counters,
 * result and store are shared, so workers touch them with one mutex held, and the network calls
 * run without it. The store needs BeginSync first, Merge before WindowDone, and FinishSync last,
 * when nothing stopped or is missing.
 */
#include "core/orders/OrderSync.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/api/ChinaTime.h"
#include "core/collect/RunLog.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"

namespace quellix::orders {
namespace {

using api::ApiStop;
using api::PlatformError;

// A text shorter than the head compares unequal, so an empty sub-code matches none of the heads
// used here.
bool StartsWith(const std::string& text, std::string_view head) {
  return text.compare(0, head.size(), head) == 0;
}

std::string Stamp(long long seconds) {
  return api::ChinaTimestamp(api::SystemTime(std::chrono::seconds(seconds)));
}

// Sleeps in short slices; false when a stop came meanwhile.
bool PauseUnlessStopped(std::chrono::milliseconds pause, const StopFlags& flags) {
  const auto until = std::chrono::steady_clock::now() + pause;
  while (std::chrono::steady_clock::now() < until) {
    // The flag is looked at between slices of at most 50 ms, so a stop cuts even a long ban wait
    // short.
    if (flags.stopRequested) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(50)));
  }
  return !flags.stopRequested;
}

// How reading one window ended.
enum class WindowEnd { Done, TooLong, Missing, Stop };

// The lines are whole only when `end` is Done; for the other ends the caller merges none of them.
// `stop` says why when `end` is Stop, and the requests are counted however the window ended.
struct WindowRead {
  WindowEnd end = WindowEnd::Done;
  ApiStop stop = ApiStop::None;
  PlatformError platform;
  std::string detail;  // UTF-8
  std::vector<OrderLine> lines;
  int pages = 0;
  int requests = 0;
};

// Answer and Refusal carry a page, the latter with the platform's error for ReadWindow to judge,
// since only that method knows the page number and the window. For Stop the page is empty and the
// reason is already in the WindowRead.
struct Call {
  enum Kind { Answer, Refusal, Stop } kind = Answer;
  OrderPage page;
};

// One call with the search's waits: short bans waited out, passing faults
// retried with growing pauses.
Call CallWithRetries(api::GatewayClient& client, const api::ApiParams& params, const api::ApiRunOptions& options,
                     StopFlags& flags, WindowRead& read) {
  // Bans and passing faults share one count of attempts and one pause. With a first pause of 1000
  // ms and two retries, lasting faults wait 1000 ms, then 2000 ms, and the third failure ends the
  // read.
  std::chrono::milliseconds pause = options.firstRetryPause;
  for (int attempt = 0;; ++attempt) {
    if (flags.stopRequested) {
      read.stop = ApiStop::Stopped;
      return {Call::Stop, {}};
    }
    ++read.requests;
    const api::GatewayReply reply = client.Call(std::string(kOrderMethod), params);
    // A stop that came during the call wins over its answer, so a request cut off by the stop is
    // not reported as a gateway that did not answer.
    if (flags.stopRequested) {
      read.stop = ApiStop::Stopped;
      return {Call::Stop, {}};
    }
    if (!reply.Answered()) {
      read.stop = ApiStop::NoAnswer;
      read.detail = reply.problem;
      return {Call::Stop, {}};
    }
    OrderPage page = ReadOrderAnswer(reply.fetch.body);
    if (page.kind == api::AnswerKind::Malformed) {
      read.stop = ApiStop::BadAnswer;
      read.detail = page.problem;
      return {Call::Stop, {}};
    }
    if (page.kind == api::AnswerKind::Items) return {Call::Answer, std::move(page)};
    const PlatformError& error = page.error;
    const bool retriesLeft = attempt < options.faultRetries;
    if (api::IsRateLimit(error)) {
      const long long seconds = api::BanSeconds(error);
      // A negative number of seconds passes this test and waits the growing pause instead. A ban
      // longer than longestBanWait ends the read at once, even with retries left.
      if (retriesLeft && seconds <= options.longestBanWait.count()) {
        // The pause's return value can be ignored, because the top of the loop checks the stop
        // flag before the next request.
        PauseUnlessStopped(seconds >= 0 ? std::chrono::milliseconds(seconds * 1000) : pause, flags);
        pause *= 2;
        continue;
      }
      read.stop = ApiStop::RateLimited;
      read.platform = error;
      return {Call::Stop, {}};
    }
    if (api::IsPassingFault(error)) {
      if (retriesLeft) {
        PauseUnlessStopped(pause, flags);
        pause *= 2;
        continue;
      }
      read.stop = ApiStop::Fault;
      read.platform = error;
      return {Call::Stop, {}};
    }
    if (IsRefusalOfTheWork(error)) {
      read.stop = ApiStop::Refused;
      read.platform = error;
      return {Call::Stop, {}};
    }
    // What is left is neither a ban, a passing fault nor a refusal of the work. It may concern
    // just this window or page, so it goes back to the caller and does not end the sync.
    return {Call::Refusal, std::move(page)};
  }
}

// Every page of one window. A page after the first that is refused (its
// position index) sends the window back to its first page once.
WindowRead ReadWindow(api::GatewayClient& client, const OrderWindow& window, const OrderSyncSetup& setup,
                      StopFlags& flags) {
  WindowRead read;
  api::ApiParams params = {{"start_time", Stamp(window.start)},
                           {"end_time", Stamp(window.end)},
                           {"query_type", "4"},
                           {"page_size", std::to_string(setup.pageSize)}};
  bool restarted = false;
  std::string position;
  for (int page = 1;; ++page) {
    params["page_no"] = std::to_string(page);
    // Each later page needs the position index that the page before it returned. The first page
    // goes without one, and the erasing matters after a restart, when the map still holds the
    // values of the refused page.
    if (page > 1) {
      params["position_index"] = position;
      params["jump_type"] = "1";
    } else {
      params.erase("position_index");
      params.erase("jump_type");
    }
    Call call = CallWithRetries(client, params, setup.options, flags, read);
    if (call.kind == Call::Stop) {
      read.end = WindowEnd::Stop;
      return read;
    }
    if (call.kind == Call::Refusal) {
      read.platform = call.page.error;
      if (page == 1 && IsTooLong(call.page.error, window)) {
        read.end = WindowEnd::TooLong;
        return read;
      }
      // The lines are dropped because the pages are read again from the start, and `page = 0`
      // becomes 1 through the loop's increment. The page count goes on: with pages 1 and 2 read,
      // page 3 refused and then four pages read whole, `pages` is 6 while the lines are those of
      // the last four.
      if (page > 1 && !restarted) {
        restarted = true;
        read.lines.clear();
        page = 0;
        continue;
      }
      read.end = WindowEnd::Missing;
      read.detail = call.page.error.code + " " + call.page.error.subCode + " " + call.page.error.subMessage;
      return read;
    }
    ++read.pages;
    for (OrderLine& line : call.page.lines) read.lines.push_back(std::move(line));
    if (!call.page.hasNext) return read;
    // Reached only when page 100 still announces a next one. A three-hour window is then split;
    // one of twenty minutes or less cannot be split further and counts as missing.
    if (page >= kLastPage) {
      // More lines than a window can page through: shorter windows hold fewer.
      read.end = window.end - window.start > kSaleWindow ? WindowEnd::TooLong : WindowEnd::Missing;
      read.detail = "more than 100 pages";
      return read;
    }
    position = call.page.positionIndex;
  }
}

// The result is GBK, while `detail` comes in as UTF-8 and is converted here; the explanation from
// ExplainOrderRefusal is GBK already and must not be converted again. A finished sync without
// missing windows gives an empty message.
std::string StopMessage(const OrderSyncResult& result, const std::string& detail) {
  const std::string kept =
      Gbk("已读完的时间段都已保存，下次同步从没读完的地方接着读。",
          " The time windows read to the end are kept; the next sync goes on where this one stopped.");
  const std::string more = detail.empty() ? std::string() : Gbk("\n详情：", "\nDetails: ") + GbkFromUtf8(detail);
  switch (result.stop) {
    case ApiStop::None:
      if (result.windowsMissing == 0) return {};
      return Gbk("有 ", "The orders of ") + std::to_string(result.windowsMissing) +
             Gbk(" 个时间段的订单没有读全（开放平台拒绝了后面的页）。请过一会儿再同步一次，程序会接着读这些时间段。",
                 " time windows are not read in full (the open platform refused their later pages). Sync again "
                 "in a while: the program goes on with these time windows.") +
             more;
    case ApiStop::Stopped:
      return Gbk("订单同步已停止。", "The order sync stopped.") + kept;
    case ApiStop::Refused:
    case ApiStop::RateLimited:
    case ApiStop::Fault:
      return Gbk("订单同步已停止。", "The order sync stopped. ") + ExplainOrderRefusal(result.platform) + "\n" + kept;
    case ApiStop::BadAnswer:
      return Gbk("订单同步已停止：网关的回答无法使用。",
                 "The order sync stopped: the gateway's answer cannot be used.") +
             kept + more;
    case ApiStop::NoAnswer:
      return Gbk("订单同步已停止：网关没有回答，请检查网络连接和网关地址。",
                 "The order sync stopped: the gateway did not answer; check the network connection and the "
                 "gateway's address.") +
             kept + more;
    case ApiStop::BadSetup:
    case ApiStop::Failed:
      break;
  }
  return GbkFromUtf8(detail);
}

}  // namespace

// Both lambdas hold the fetcher by reference, so it must outlive the factory and every transport
// made from it.
TransportFactory FetcherTransports(PageFetcher& fetcher) {
  return [&fetcher] { return [&fetcher](const std::string& url) { return fetcher.Fetch(url); }; };
}

std::vector<OrderWindow> PlanWindows(long long from, long long to, long long length) {
  std::vector<OrderWindow> windows;
  // A length of zero or less would keep the loop from ever reaching `to`; it is raised to 1.
  length = std::max<long long>(1, length);
  // From 0 to 25000 with a length of 10800 this gives [0, 10800), [10800, 21600) and [21600,
  // 25000). An empty or reversed span gives no windows.
  for (long long start = from; start < to; start += length) windows.push_back({start, std::min(to, start + length)});
  return windows;
}

long long SyncStart(const SyncState& state, long long now, std::optional<long long> since) {
  // The order matters: an unfinished sync goes before the last end, or the part it left unread
  // would be passed over. Zero means that the state has no such time.
  if (since) return *since;
  if (state.pendingFrom > 0) return state.pendingFrom;
  if (state.lastEnd > 0) return state.lastEnd - kLookBack;
  return now - kFirstSyncDays * 86400;
}

bool IsRefusalOfTheWork(const PlatformError& error) {
  static const char* const kCodes[] = {"11", "12", "20", "21", "22", "25", "26",
                                       "27", "28", "29", "31", "32", "33", "53"};
  // Codes must match whole, while sub-codes match by their beginning, so a longer sub-code that
  // starts with one of these heads counts too.
  for (const char* code : kCodes) {
    if (error.code == code) return true;
  }
  return StartsWith(error.subCode, "isv.permission") || StartsWith(error.subCode, "isv.appkey") ||
         StartsWith(error.subCode, "isv.invalid-session") || StartsWith(error.subCode, "isv.session") ||
         StartsWith(error.subCode, "invalid-sessionkey");
}

bool IsTooLong(const PlatformError& error, const OrderWindow& window) {
  // This limit ends the splitting: a piece of exactly 1200 seconds is never too long, so its
  // refusal makes it missing and it is not cut again.
  if (window.end - window.start <= kSaleWindow) return false;
  return !IsRefusalOfTheWork(error) && !api::IsRateLimit(error) && !api::IsPassingFault(error);
}

std::string ExplainOrderRefusal(const PlatformError& error) {
  std::string explained = api::ExplainPlatformError(error, std::string(kOrderMethod));
  if (error.code != "11" && !StartsWith(error.subCode, "isv.permission")) return explained;
  // The platform's own words stay as the search gives them; the meaning is the order permission's.
  const std::string answerHead = Gbk("\n平台的回答：", "\nThe platform's answer: ");
  // The search's explanation is cut at the head of the platform's answer, and only the part from
  // there on is kept. The head must therefore be the same text that ExplainPlatformError writes;
  // when it is not found, the permission text stands alone.
  const std::size_t at = explained.find(answerHead);
  return Gbk("这个应用没有订单查询（", "This app has no permission for the order query (") + std::string(kOrderMethod) +
         Gbk("）的权限。这个权限由淘宝联盟按邀请或推广流量开通：请在开放平台控制台为应用申请淘宝客“所有订单查询”"
             "的权限包，或者换用已有这个权限的应用的 App Key。",
             "). Taobao Union grants it by invitation or for the promotion traffic: apply for the Taoke permission "
             "package of the query of all orders for the app in the open platform's console, or use the App Key "
             "of an app that has it.") +
         (at == std::string::npos ? std::string() : explained.substr(at));
}

OrderSyncResult SyncOrders(const OrderSyncSetup& setup, const TransportFactory& transports, OrderStore& store,
                           StopFlags& flags, const SyncProgress& progress) {
  OrderSyncResult result;
  // The end is fixed once for the whole run, so all windows are planned against the same moment
  // however long the reading takes.
  const long long now = setup.now > 0
                            ? setup.now
                            : std::chrono::duration_cast<std::chrono::seconds>(
                                  (setup.clock ? setup.clock() : std::chrono::system_clock::now()).time_since_epoch())
                                  .count();
  const SyncState state = store.State();
  result.from = SyncStart(state, now, setup.since);
  result.to = now;
  if (!store.BeginSync(result.from)) {
    result.stop = ApiStop::Failed;
    result.message = Gbk("订单表无法写入：", "The order table cannot be written: ") + store.Problem();
    return result;
  }
  // The state is read again after BeginSync, so the finished windows looked up below are those the
  // store holds for the sync now begun.
  const SyncState resumed = store.State();

  struct Task {
    OrderWindow window;
    std::size_t top = 0;
  };
  // The windows are counted off from the start, so a resumed sync with the same start gets the
  // same bounds again and can find its finished windows. The last one ends at now and usually has
  // another end the next time.
  const std::vector<OrderWindow> tops = PlanWindows(result.from, result.to, kLongestWindow);
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Task> queue;
  // Parts of each planned window still to be read. A window of 10800 seconds cut into nine pieces
  // goes from 1 to 9, and only the last piece to be read can bring it to 0.
  std::vector<int> outstanding(tops.size(), 1);
  std::vector<bool> failed(tops.size(), false);
  for (std::size_t i = 0; i < tops.size(); ++i) {
    if (resumed.doneWindows.count(tops[i]) > 0) {
      outstanding[i] = 0;
      ++result.windowsSkipped;
    } else {
      queue.push_back({tops[i], i});
    }
  }
  result.windowsPlanned = static_cast<int>(tops.size());
  long long length = kLongestWindow;  // twenty minutes once a window was too long
  int inFlight = 0;
  bool stopAll = false;
  int finishedTops = result.windowsSkipped;
  std::string detail;
  std::string missingDetail;

  auto work = [&]() {
    // This runs before the mutex is taken, so several workers may call the transport factory at
    // the same time.
    api::GatewayClient client(setup.credentials, transports(), setup.clock);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      // An empty queue is not the end while a window is in flight, because that window may yet be
      // split and refill the queue.
      changed.wait(lock, [&] { return stopAll || !queue.empty() || inFlight == 0; });
      if (stopAll || queue.empty()) break;
      Task task = queue.front();
      queue.pop_front();
      if (task.window.end - task.window.start > length) {
        // Known to be too long already: split without asking.
        const auto pieces = PlanWindows(task.window.start, task.window.end, length);
        outstanding[task.top] += static_cast<int>(pieces.size()) - 1;
        // Pushed in reverse, so that the earliest piece stands at the front and is read next.
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) queue.push_front({*it, task.top});
        ++result.windowsSplit;
        continue;
      }
      ++inFlight;
      lock.unlock();
      WindowRead read = ReadWindow(client, task.window, setup, flags);
      lock.lock();
      MergeCount merged;
      // The merge runs with the mutex held, so one worker at a time writes to the store, and it
      // comes before WindowDone: a window noted as finished has its lines in the table.
      const bool stored = read.end != WindowEnd::Done || store.Merge(read.lines, &merged);
      --inFlight;
      result.requests += read.requests;
      switch (read.end) {
        case WindowEnd::Done:
          if (!stored) {
            stopAll = true;
            result.stop = ApiStop::Failed;
            detail = store.Problem();
            break;
          }
          ++result.windows;
          result.pages += read.pages;
          result.lines += static_cast<long long>(read.lines.size());
          result.newLines += merged.newLines;
          result.changedLines += merged.changedLines;
          // A planned window with one unreadable piece is never noted as finished, though the
          // lines of its other pieces are merged. The progress callback runs on a worker's thread
          // with the mutex held, so it must be quick and must not wait for another worker.
          if (--outstanding[task.top] == 0 && !failed[task.top]) {
            store.WindowDone(tops[task.top]);
            ++finishedTops;
            if (progress) progress(finishedTops, result.windowsPlanned);
          }
          break;
        case WindowEnd::TooLong: {
          // The shorter length holds for the rest of the run: longer windows still in the queue
          // are split when they are taken out, without a request.
          length = kSaleWindow;
          const auto pieces = PlanWindows(task.window.start, task.window.end, length);
          outstanding[task.top] += static_cast<int>(pieces.size()) - 1;
          for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) queue.push_front({*it, task.top});
          ++result.windowsSplit;
          break;
        }
        case WindowEnd::Missing:
          result.pages += read.pages;
          // Several pieces of one planned window may fail, but it counts as missing once.
          if (!failed[task.top]) ++result.windowsMissing;
          failed[task.top] = true;
          --outstanding[task.top];
          if (missingDetail.empty()) missingDetail = read.detail;
          break;
        case WindowEnd::Stop:
          // The first stop gives the reason. Windows other workers are still reading may end with
          // a stop of their own, which must not replace it.
          if (!stopAll) {
            stopAll = true;
            result.stop = read.stop;
            result.platform = read.platform;
            detail = read.detail;
          }
          break;
      }
      // Waiting workers must look again after every read, since the queue may have grown or the
      // last window in flight may have ended.
      changed.notify_all();
    }
    changed.notify_all();
  };

  // A programming error on one connection ends the sync on all of them.
  auto guarded = [&]() {
    try {
      work();
    } catch (...) {
      // Unwinding out of work() has released its lock, so the mutex can be taken here. inFlight
      // may stay too high after an exception; stopAll ends the waiting regardless.
      std::lock_guard<std::mutex> lock(mutex);
      stopAll = true;
      result.stop = ApiStop::Failed;
      detail = CurrentExceptionText();
    }
    changed.notify_all();
  };
  const int connections = std::clamp(setup.connections, 1, 16);
  std::vector<std::thread> workers;
  // The count starts at 1 because the calling thread is a worker too: four connections mean three
  // new threads. After the joins the result is read without the mutex.
  for (int i = 1; i < connections; ++i) workers.emplace_back(guarded);
  guarded();
  for (std::thread& worker : workers) worker.join();

  // With windows missing the sync stays unfinished in the store, so that the next one takes them
  // up again.
  if (result.stop == ApiStop::None && result.windowsMissing == 0) {
    if (!store.FinishSync(result.to)) {
      result.stop = ApiStop::Failed;
      detail = store.Problem();
    }
  }
  if (result.stop == ApiStop::Failed) {
    result.message = Gbk("订单同步失败：", "The order sync failed: ") + detail;
  } else {
    result.message = StopMessage(result, result.stop == ApiStop::None ? missingDetail : detail);
  }
  return result;
}

}  // namespace quellix::orders
