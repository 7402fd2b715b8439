#include "core/fetch/NetworkSettings.h"

#include "core/text/ProfileFile.h"

namespace quellix {

const std::vector<NetworkKey>& NetworkKeys() {
  static const std::vector<NetworkKey> keys = {
      {"connections", 1, 16, 4},        {"connections_per_host", 1, 16, 4},   {"min_interval_ms", 0, 60000, 0},
      {"page_timeout_s", 1, 3600, 120}, {"min_bytes_per_s", 0, 1000000, 100}, {"retry_pause_ms", 0, 60000, 1000},
  };
  return keys;
}

HttpFetcherOptions LoadNetworkOptions(const ProfileFile& profile) {
  const auto read = [&profile](std::string_view key) {
    for (const NetworkKey& entry : NetworkKeys()) {
      if (entry.key != key) continue;
      const std::optional<std::string> text = profile.Find(kNetworkSection, key);
      const std::optional<int> value = text ? ParseWholeNumber(*text) : std::nullopt;
      return value && *value >= entry.low && *value <= entry.high ? *value : entry.fallback;
    }
    return 0;
  };
  HttpFetcherOptions options;
  options.connections = read("connections");
  options.connectionsPerHost = read("connections_per_host");
  options.minInterval = std::chrono::milliseconds(read("min_interval_ms"));
  options.pageTimeout = std::chrono::seconds(read("page_timeout_s"));
  options.minBytesPerSecond = static_cast<std::size_t>(read("min_bytes_per_s"));
  options.retryPause = std::chrono::milliseconds(read("retry_pause_ms"));
  return options;
}

}  // namespace quellix
