// quellix-samplesite: the sample site as a program. Serves until SIGINT or
// SIGTERM.

#ifdef _WIN32
#include <atomic>
#include <chrono>
#include <thread>

#include "core/platform/Process.h"
#else
#include <pthread.h>
#include <signal.h>
#endif

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "samplesite/SampleData.h"
#include "samplesite/SampleSite.h"
#include "samplesite/SampleText.h"

namespace {

using quellix::samplesite::SampleSite;
using quellix::samplesite::SampleSiteOptions;

// Written by hand and printed by --help, because the parser's generated help is switched off in
// Run. A new or changed option has to be edited here too, including the defaults and limits that
// this text repeats from Run, such as 8765 for the port and 500 for --delay-ms.
const char* const kUsage =
    "Usage: quellix-samplesite [OPTION]...\n"
    "A local simulator of the pages Quellix reads: affiliate search results, promotion codes,\n"
    "item, description, rating and shop pages, the API tool page, pictures and the notice page.\n"
    "All data is made up and follows from the seed. It listens on 127.0.0.1 only and prints\n"
    "its address when it is ready. Point the program at it with --all-hosts 127.0.0.1:PORT.\n"
    "\n"
    "Options:\n"
    "  --port N            listen on port N (default 8765; 0 picks a free port)\n"
    "  --seed N            seed of all generated data (default 1)\n"
    "  --items N           items that a search matches in all (default 200, at most 50000)\n"
    "  --latency-ms N      wait N milliseconds before every answer\n"
    "  --gzip              compress every answer with gzip\n"
    "  --describe N        print the first N items with their page variants and exit\n"
    "  --help              print this help and exit\n"
    "\n"
    "Fault switches (off by default; they apply to every answer, or only to paths that begin\n"
    "with --fault-path PREFIX):\n"
    "  --fault-path PREFIX only answers whose path begins with PREFIX misbehave\n"
    "  --fault-page N      only answers whose query has toPage=N misbehave (a result page)\n"
    "  --error-status N    answer with HTTP status N (400 or more) and a short error page\n"
    "  --drop-connection   send the head and half of the body, then close the connection\n"
    "  --damaged-gzip      send the page gzip-compressed with the stream damaged and cut short\n"
    "  --silent            accept requests and never answer\n"
    "  --redirect-loop     answer every request with a redirect to the same address\n"
    "  --require-cookie    redirect a request without the site's cookie to the same address,\n"
    "                      setting the cookie (a client without cookies loops)\n"
    "  --drip-ms N         send bodies in pieces of 64 bytes, N milliseconds apart\n"
    "  --garbage           send 5 MiB of random bytes in place of every page\n"
    "  --compressed-bomb   send a gzip body that inflates to 80 MiB of zero bytes\n"
    "  --endless           send a chunked body that never ends (64 KiB a millisecond)\n"
    "  --drop-every N      drop every Nth request (counted from 1) as --drop-connection does\n"
    "  --delay-every N     answer every Nth request (counted from 1) only after --delay-ms\n"
    "  --delay-ms N        the delay of --delay-every in milliseconds (default 500)\n"
    "  --long-link ID      the promotion link of item ID is 4000 characters longer (too long for a QR code)\n"
    "\n"
    "Fault switches of the open-platform gateway at /router/rest (demo app key 12345678,\n"
    "secret quellix-sample-secret):\n"
    "  --gateway-limit N          after N calls of any method, ban the app (code 7) for --gateway-ban seconds\n"
    "  --gateway-ban S            length of that ban in seconds (default 60)\n"
    "  --gateway-isp-every N      every Nth search call fails with a passing isp.* fault\n"
    "  --gateway-no-permission    refuse every search with code 11 (isv.permission-*)\n"
    "  --gateway-hostile-texts    give that refusal messages with escape sequences and line breaks\n"
    "  --gateway-numeric-refused  refuse the older method with 15/-4003 (new item ids required)\n"
    "  --gateway-bad-json         cut every search answer short in the middle\n"
    "Order book of taobao.tbk.order.details.get (README.md):\n"
    "  --orders N                 order lines of the --order-days days before the start (default 600),\n"
    "                             and as many a day after it\n"
    "  --order-days D             days the book goes back (default 30)\n"
    "  --orders-no-permission     refuse every order call with code 11\n"
    "  --orders-big-sale          refuse windows longer than 20 minutes (a big sale)\n"
    "  --orders-limit N           after N order calls, ban the app (code 7) for --gateway-ban seconds\n"
    "  --orders-reject-position   refuse every page after the first (position index)\n"
    "  --gateway-convert-refused  refuse general.link.convert and tpwd.convert with code 11\n"
    "  --gateway-parse-refused    refuse general.link.parse with code 11\n"
    "\n"
    "Fixed test paths: /test/headers (echoes the request), /test/set-cookie?name=N&value=V,\n"
    "/test/nul, /test/empty, /test/redirect?n=K, /test/redirect-to?url=U, /test/gzip, /test/deflate,\n"
    "/test/deflate?raw=1, /test/stats (the number of requests answered so far).\n";

// Returns the exit status 2 so that Run can report a command-line error and leave in one
// statement. Failures after parsing give 1 instead, so a script can tell the two apart.
int Usage(const std::string& message) {
  std::fprintf(stderr, "quellix-samplesite: %s (try --help)\n", message.c_str());
  return 2;
}

// Prints a header and then count tab-separated rows, building each item from the seed and its id
// alone, so no server has to run. A count of 0 prints only the header.
void Describe(const SampleSiteOptions& options, int count) {
  using namespace quellix::samplesite;
  // The 17 names here must stay in the order of the 17 values printed in the loop below.
  std::printf(
      "id\tshop\tmall\tensure\tservices\tvolume\ttype\tattrs\tpay\tcompare\tgoodrate\trank\tloc\tshoploc\t"
      "reviews\tcode\ttitle\n");
  for (int k = 0; k < count; ++k) {
    // Ids run upward from kFirstItemId without gaps, so row k is always the item kFirstItemId + k
    // for a given seed.
    const SampleItem item = MakeItem(options.seed, kFirstItemId + static_cast<std::uint64_t>(k));
    std::string services;
    // The comma goes in only when something is already there, so two services a and b give "a,b"
    // with no comma at either end.
    for (const std::string& s : item.specialServices) services += (services.empty() ? "" : ",") + s;
    // Empty services and a missing type print as "-", which keeps the columns from looking blank.
    // Most other variants are reduced to 1 or 0. In the code column the placeholder wins over
    // two-pids when both are set. The ids are cast because %llu needs exactly unsigned long long.
    std::printf("%llu\t%llu\t%d\t%d\t%s\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%zu\t%s\t%s\n",
                static_cast<unsigned long long>(item.id), static_cast<unsigned long long>(item.shop.id),
                item.shop.mall ? 1 : 0, item.shopEnsure ? 1 : 0, services.empty() ? "-" : services.c_str(),
                item.hasVolume ? 1 : 0, item.hasType ? item.type.c_str() : "-", item.attributes.empty() ? 0 : 1,
                item.payMethods.empty() ? 0 : 1, item.scores.empty() ? 0 : 1, item.hasGoodRate ? 1 : 0,
                item.hasRankIcon ? 1 : 0, item.itemLocationForm, item.shop.pageLocationForm, item.reviews.size(),
                item.codePlaceholder ? "$clickUrl" : (item.codeTwoPids ? "two-pids" : "pid"), item.title.c_str());
  }
}

// Works in a fixed order: declare the options, parse, answer --help, refuse unknown arguments,
// complete the options, then either describe items or serve until stopped. The site is built from
// options, so every adjustment to them must come before that. The return value is the exit status
// of the program.
int Run(int argc, char** argv) {
  SampleSiteOptions options;
  int port = 8765;
  // -1 means the option was not given. The range check starts at 0, so the command line cannot
  // produce -1, and --describe 0 still counts as given.
  int describe = -1;
  // Parsed into a local that starts from the options' own default, so leaving out --seed changes
  // nothing when it is copied back.
  unsigned seed = options.seed;

  CLI::App app("a local simulator of the pages Quellix reads", "quellix-samplesite");
  app.set_help_flag();  // the usage text above is the help
  bool help = false;
  // An ordinary flag, so the parser does not stop at it: a bad value elsewhere on the line is
  // reported before the help is considered.
  app.add_flag("-h,--help", help);
  // Applies to options added after this line, so it has to stay above them. With it, a repeated
  // option takes its last value: --port 1 --port 2 gives 2.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Unknown arguments are collected instead of raising a parse error, and are refused further down
  // with a message of our own.
  app.allow_extras();
  // What each option wants, for the message when its value is missing or out of range.
  std::map<std::string, std::string> needs;
  // Registers a numeric option with an inclusive range and records its message under the same name
  // that the parser puts in its errors. The target is held by reference and written during the
  // parse, so it must still exist then. The validator outlives this call, which is why it copies
  // the limits and the message.
  auto number = [&](const std::string& name, auto& target, long long low, long long high, const std::string& wants) {
    needs[name] = wants;
    return app.add_option(name, target)
        ->check(CLI::Validator(
            [low, high, wants](std::string& text) {
              char* end = nullptr;
              // Text too large for long long comes back as the largest value, which lies above
              // every limit used here and is therefore refused as well.
              const long long parsed = std::strtoll(text.c_str(), &end, 10);
              // An empty result means the value is accepted, so the message must not be empty. For
              // --port, "80x" fails because the scan stops at x, and 70000 fails because it
              // exceeds 65535.
              return text.empty() || *end != '\0' || parsed < low || parsed > high ? wants : std::string();
            },
            "", "range"));
  };
  auto flag = [&](const std::string& name, bool& target) { return app.add_flag(name, target); };

  number("--port", port, 0, 65535, "--port needs a number from 0 to 65535");
  // The upper limit is the largest signed 32-bit number, which also fits the unsigned local.
  number("--seed", seed, 0, 2147483647, "--seed needs a whole number");
  number("--items", options.items, 0, quellix::samplesite::kMaxItems, "--items needs 0 to 50000");
  number("--latency-ms", options.latencyMs, 0, 600000, "--latency-ms needs a number of milliseconds");
  flag("--gzip", options.gzip);
  number("--describe", describe, 0, quellix::samplesite::kMaxItems, "--describe needs a count");
  // This option takes text, so it does not go through the number lambda and its message has to be
  // recorded separately.
  needs["--fault-path"] = "--fault-path needs a path prefix";
  app.add_option("--fault-path", options.faultPath)
      ->check(CLI::Validator(
          [](std::string& text) { return text.empty() || text[0] != '/' ? "--fault-path needs a path prefix" : ""; },
          "", "path prefix"));
  number("--fault-page", options.faultPage, 1, 1000000, "--fault-page needs a page number");
  number("--error-status", options.errorStatus, 400, 599, "--error-status needs a status from 400 to 599");
  flag("--drop-connection", options.dropConnection);
  flag("--damaged-gzip", options.damagedGzip);
  flag("--silent", options.silent);
  flag("--redirect-loop", options.redirectLoop);
  flag("--require-cookie", options.requireCookie);
  number("--drip-ms", options.dripMs, 1, 600000, "--drip-ms needs a number of milliseconds");
  flag("--garbage", options.garbage);
  flag("--compressed-bomb", options.compressedBomb);
  flag("--endless", options.endless);
  number("--drop-every", options.dropEveryNth, 1, 1000000, "--drop-every needs a number");
  number("--gateway-limit", options.gateway.limitAfter, 1, 1000000, "--gateway-limit needs a number");
  // At most 604800 seconds, which is one week.
  number("--gateway-ban", options.gateway.banSeconds, 1, 86400LL * 7, "--gateway-ban needs seconds");
  number("--gateway-isp-every", options.gateway.ispEveryNth, 1, 1000000, "--gateway-isp-every needs a number");
  flag("--gateway-no-permission", options.gateway.noPermission);
  flag("--gateway-hostile-texts", options.gateway.hostileTexts);
  flag("--gateway-numeric-refused", options.gateway.numericIdRefused);
  flag("--gateway-bad-json", options.gateway.badJson);
  number("--orders", options.gateway.orders.lines, 1, 1000000, "--orders needs a number of order lines");
  number("--order-days", options.gateway.orders.days, 1, 365, "--order-days needs 1 to 365 days");
  flag("--orders-no-permission", options.gateway.orders.noPermission);
  flag("--orders-big-sale", options.gateway.orders.bigSale);
  number("--orders-limit", options.gateway.orders.limitAfter, 1, 1000000, "--orders-limit needs a number");
  flag("--orders-reject-position", options.gateway.orders.rejectPosition);
  flag("--gateway-convert-refused", options.gateway.conversionRefused);
  flag("--gateway-parse-refused", options.gateway.parseRefused);
  number("--delay-every", options.delayEveryNth, 1, 1000000, "--delay-every needs a number");
  number("--delay-ms", options.delayMs, 1, 600000, "--delay-ms needs a number of milliseconds");
  // This limit needs more than 32 bits, one reason why the number lambda compares in long long.
  number("--long-link", options.longLinkItem, 0, 9999999999999LL, "--long-link needs an item id");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // "--name: ..." for a value out of range or missing: the option's own message.
    const std::string what = error.what();
    // For --port 70000 the error text starts with "--port:", so the part before the colon finds
    // the message in needs. Without a colon the whole text is looked up, and if nothing matches
    // the parser's own wording is shown.
    const auto wants = needs.find(what.substr(0, what.find(':')));
    return Usage(wants != needs.end() ? wants->second : what);
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Checked after help, so --help together with a stray word still prints the help. Only the first
  // unknown argument is named.
  if (!app.remaining().empty()) return Usage("unknown argument " + app.remaining().front());
  options.seed = seed;
  // The order calls keep their own ban length, yet --gateway-ban sets both. The copy has to wait
  // until parsing has filled in the value.
  options.gateway.orders.banSeconds = options.gateway.banSeconds;
  // The command line cannot give a delay of 0, since --delay-ms starts at 1, so 0 is taken as not
  // given. With --delay-every 3 alone, the delay becomes 500 milliseconds.
  if (options.delayEveryNth > 0 && options.delayMs == 0) options.delayMs = 500;

  // Leaves before any signal setup or listening, so a description can be printed while another
  // copy holds the port.
  if (describe >= 0) {
    Describe(options, describe);
    return 0;
  }

#ifdef _WIN32
  // Ctrl+C, Ctrl+Break and closing the console end the site.
  static std::atomic<bool> stopped{false};
  // The flag is static, so the handler can use it without a capture and it stays valid after Run
  // returns. The handler does nothing but set it; the loop below notices within about 100
  // milliseconds.
  quellix::platform::SetStopHandler([](quellix::platform::StopRequest) { stopped.store(true); }, {});
#else
  // The signals are blocked before any thread starts, so every server thread
  // inherits the mask and this thread takes them with sigwait.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // sigwait needs these signals blocked. Left unblocked, their default action would end the
  // process before Stop is reached. One that arrives before the wait begins stays pending and is
  // not lost.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
#endif

  SampleSite site(options);
  // Start reports failure by returning false, for example when the port is taken, and the program
  // then ends with status 1.
  if (!site.Start(port)) {
    std::fprintf(stderr, "quellix-samplesite: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  // Prints the address the site reports, not the port asked for, because with --port 0 the number
  // is known only after Start.
  std::printf("http://%s/\n", site.HostPort().c_str());
  // Output to a pipe or file is buffered and this thread now waits, so without the flush a script
  // reading the address could wait until the site ends.
  std::fflush(stdout);

#ifdef _WIN32
  while (!stopped.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
#else
  int received = 0;
  // Blocks until SIGINT or SIGTERM arrives. Both end the site in the same way, so the number
  // received is not looked at.
  sigwait(&signals, &received);
#endif
  site.Stop();
  return 0;
}

}  // namespace

// Turns an exception that leaves Run into a one-line message and status 1. Parse errors do not get
// this far, as Run handles them itself and returns 2.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quellix-samplesite: %s\n", error.what());
    return 1;
  }
}
