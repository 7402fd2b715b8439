#pragma once

// The sample site: a local HTTP server that serves synthetic pages of every
// kind the program reads, in exactly the markup the program parses. All hosts
// of the program can point at it (--all-hosts 127.0.0.1:PORT): the pages are
// told apart by their paths, and every absolute address inside a page is made
// from the request's Host header. It is a simulator for demonstrations, tests
// and benchmarks; it binds to 127.0.0.1 only.
//
// README.md beside this file lists the paths, the page formats and which item
// shows which variant.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "samplesite/SampleGateway.h"

namespace quellix::samplesite {

struct SampleSiteOptions {
  unsigned seed = 1;  // all data deterministic from the seed
  int items = 200;    // items a search matches in all (pages of 40; the last page short)
  int latencyMs = 0;  // delay before each answer
  bool gzip = false;  // compress every answer (gzip, whatever the request accepts)

  // Fault switches, off by default. Each applies to every answer whose path
  // begins with faultPath, or to every answer when faultPath is empty.
  std::string faultPath;
  int faultPage = 0;            // when set, only answers whose query has toPage=faultPage misbehave
  int errorStatus = 0;          // answer with this status (400 or more) and a short error page
  bool dropConnection = false;  // send the head and half of the body, then close the connection
  bool damagedGzip = false;     // send the page gzip-compressed with the stream damaged and cut short
  bool silent = false;          // accept the request and never answer (until Stop)
  bool redirectLoop = false;    // answer with a redirect to the same address, again and again
  bool requireCookie = false;   // without the site's cookie, redirect to the same address setting it
  int dripMs = 0;               // send the body in pieces of 64 bytes, this many ms apart
  bool garbage = false;         // a 5 MiB body of random bytes in place of the page
  bool compressedBomb = false;  // a gzip body that inflates to 80 MiB of zero bytes
  bool endless = false;         // a chunked body that never ends (64 KiB a millisecond, until Stop)
  int dropEveryNth = 0;         // every Nth request (counted from 1) is dropped as by dropConnection
  int delayEveryNth = 0;        // every Nth request (counted from 1) is answered only after delayMs
  int delayMs = 0;              // so later requests on other connections overtake it
  // The promotion link of this item (0: none) carries 4000 more characters:
  // too long for a QR code.
  std::uint64_t longLinkItem = 0;

  // Fault switches of the open-platform gateway at /router/rest (SampleGateway.h).
  GatewaySwitches gateway;
};

class SampleSite {
 public:
  explicit SampleSite(SampleSiteOptions options = {});
  ~SampleSite();  // stops
  SampleSite(const SampleSite&) = delete;
  SampleSite& operator=(const SampleSite&) = delete;

  // Binds 127.0.0.1:port (0: an ephemeral port) and serves on its own
  // threads. False when the port cannot be bound or the site already runs.
  bool Start(int port = 0);
  // Stops serving; waits for the threads. Answers in progress are cut.
  void Stop();
  int Port() const;              // 0 before Start
  std::string HostPort() const;  // "127.0.0.1:PORT"

  // The request target (path, "?" and query, as sent) of every request, in
  // order. Thread-safe.
  std::vector<std::string> RequestLog() const;
  void ClearRequestLog();

  const SampleSiteOptions& Options() const;
  // The gateway's order book (SampleOrders.h).
  const SampleOrderBook& OrderBook() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quellix::samplesite
