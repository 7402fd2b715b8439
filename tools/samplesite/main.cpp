// quellix-samplesite: the sample site as a program. Serves until SIGINT or
// SIGTERM.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "samplesite/SampleData.h"
#include "samplesite/SampleSite.h"
#include "samplesite/SampleText.h"

namespace {

using quellix::samplesite::SampleSite;
using quellix::samplesite::SampleSiteOptions;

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
    "  --drop-every N      drop every Nth request (counted from 1) as --drop-connection does\n"
    "  --delay-every N     answer every Nth request (counted from 1) only after --delay-ms\n"
    "  --delay-ms N        the delay of --delay-every in milliseconds (default 500)\n"
    "\n"
    "Fixed test paths: /test/headers (echoes the request), /test/set-cookie?name=N&value=V,\n"
    "/test/nul, /test/empty, /test/redirect?n=K, /test/redirect-to?url=U, /test/gzip, /test/deflate,\n"
    "/test/stats (the number of requests answered so far).\n";

bool ParseInt(const std::string& text, int low, int high, int* value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || parsed < low || parsed > high) return false;
  *value = static_cast<int>(parsed);
  return true;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "quellix-samplesite: %s (try --help)\n", message.c_str());
  return 2;
}

void Describe(const SampleSiteOptions& options, int count) {
  using namespace quellix::samplesite;
  std::printf(
      "id\tshop\tmall\tensure\tservices\tvolume\ttype\tattrs\tpay\tcompare\tgoodrate\trank\tloc\tshoploc\t"
      "reviews\tcode\ttitle\n");
  for (int k = 0; k < count; ++k) {
    const SampleItem item = MakeItem(options.seed, kFirstItemId + static_cast<std::uint64_t>(k));
    std::string services;
    for (const std::string& s : item.specialServices) services += (services.empty() ? "" : ",") + s;
    std::printf("%llu\t%llu\t%d\t%d\t%s\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%zu\t%s\t%s\n",
                static_cast<unsigned long long>(item.id), static_cast<unsigned long long>(item.shop.id),
                item.shop.mall ? 1 : 0, item.shopEnsure ? 1 : 0, services.empty() ? "-" : services.c_str(),
                item.hasVolume ? 1 : 0, item.hasType ? item.type.c_str() : "-", item.attributes.empty() ? 0 : 1,
                item.payMethods.empty() ? 0 : 1, item.scores.empty() ? 0 : 1, item.hasGoodRate ? 1 : 0,
                item.hasRankIcon ? 1 : 0, item.itemLocationForm, item.shop.pageLocationForm, item.reviews.size(),
                item.codePlaceholder ? "$clickUrl" : (item.codeTwoPids ? "two-pids" : "pid"), item.title.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  SampleSiteOptions options;
  int port = 8765;
  int describe = -1;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    const std::size_t eq = arg.find('=');
    const bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inlineValue) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    auto intOption = [&](int low, int high, int* target) -> bool {
      return takeValue() && ParseInt(value, low, high, target);
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--port") {
      if (!intOption(0, 65535, &port)) return Usage("--port needs a number from 0 to 65535");
    } else if (arg == "--seed") {
      int seed = 0;
      if (!intOption(0, 2147483647, &seed)) return Usage("--seed needs a whole number");
      options.seed = static_cast<unsigned>(seed);
    } else if (arg == "--items") {
      if (!intOption(0, quellix::samplesite::kMaxItems, &options.items)) return Usage("--items needs 0 to 50000");
    } else if (arg == "--latency-ms") {
      if (!intOption(0, 600000, &options.latencyMs)) return Usage("--latency-ms needs a number of milliseconds");
    } else if (arg == "--gzip") {
      options.gzip = true;
    } else if (arg == "--describe") {
      if (!intOption(0, quellix::samplesite::kMaxItems, &describe)) return Usage("--describe needs a count");
    } else if (arg == "--fault-path") {
      if (!takeValue() || value.empty() || value[0] != '/') return Usage("--fault-path needs a path prefix");
      options.faultPath = value;
    } else if (arg == "--error-status") {
      if (!intOption(400, 599, &options.errorStatus)) return Usage("--error-status needs a status from 400 to 599");
    } else if (arg == "--drop-connection") {
      options.dropConnection = true;
    } else if (arg == "--damaged-gzip") {
      options.damagedGzip = true;
    } else if (arg == "--silent") {
      options.silent = true;
    } else if (arg == "--redirect-loop") {
      options.redirectLoop = true;
    } else if (arg == "--require-cookie") {
      options.requireCookie = true;
    } else if (arg == "--drip-ms") {
      if (!intOption(1, 600000, &options.dripMs)) return Usage("--drip-ms needs a number of milliseconds");
    } else if (arg == "--garbage") {
      options.garbage = true;
    } else if (arg == "--compressed-bomb") {
      options.compressedBomb = true;
    } else if (arg == "--drop-every") {
      if (!intOption(1, 1000000, &options.dropEveryNth)) return Usage("--drop-every needs a number");
    } else if (arg == "--delay-every") {
      if (!intOption(1, 1000000, &options.delayEveryNth)) return Usage("--delay-every needs a number");
      if (options.delayMs == 0) options.delayMs = 500;
    } else if (arg == "--delay-ms") {
      if (!intOption(1, 600000, &options.delayMs)) return Usage("--delay-ms needs a number of milliseconds");
    } else {
      return Usage("unknown argument " + arg);
    }
  }

  if (describe >= 0) {
    Describe(options, describe);
    return 0;
  }

  // The signals are blocked before any thread starts, so every server thread
  // inherits the mask and this thread takes them with sigwait.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  SampleSite site(options);
  if (!site.Start(port)) {
    std::fprintf(stderr, "quellix-samplesite: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("http://%s/\n", site.HostPort().c_str());
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  site.Stop();
  return 0;
}
