#pragma once

// Section "Network" of config.ini: how many requests a run keeps in flight
// and how patient and how polite the fetcher is. Every key is optional; a
// value that is missing, not a whole number or out of its range gives the
// default.
//
//   connections           requests in flight at once (1 to 16, default 4; 1:
//                         one after the other)
//   connections_per_host  requests to one host at once (1 to 16, default 4)
//   min_interval_ms       least time between the starts of two requests to
//                         one host (0 to 60000, default 0)
//   page_timeout_s        limit on one page, redirects included (1 to 3600,
//                         default 120)
//   min_bytes_per_s       a page slower than this over 30 s fails (0 to
//                         1000000, default 100; 0: no floor)
//   retry_pause_ms        a result page whose failure may pass is tried
//                         again after this pause and a third time after
//                         twice as long (0 to 60000, default 1000)

#include <string_view>
#include <vector>

#include "core/fetch/HttpFetcher.h"

namespace quellix {

class ProfileFile;

inline constexpr std::string_view kNetworkSection = "Network";

struct NetworkKey {
  std::string_view key;
  int low;
  int high;
  int fallback;
};

// The keys of section "Network" with their ranges and defaults.
const std::vector<NetworkKey>& NetworkKeys();

// The fetcher options of section "Network" (the other options at their
// defaults).
HttpFetcherOptions LoadNetworkOptions(const ProfileFile& profile);

}  // namespace quellix
