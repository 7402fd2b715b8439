/*
 * Keeps a count of running requests and the last start for each host, all under one mutex. A
 * successful TryEnter takes a place that must be returned by one Leave with the same host string,
 * since Leave lowers the count unchecked.
 */
#include "core/fetch/HostGate.h"

#include <algorithm>

namespace quellix {

// A limit below 1 would hold back every request for good.
HostGate::HostGate(int limit, std::chrono::milliseconds interval) : limit_(std::max(1, limit)), interval_(interval) {}

bool HostGate::TryEnter(const std::string& host, Clock::time_point* retryAt) {
  std::lock_guard<std::mutex> lock(mutex_);
  Host& entry = hosts_[host];
  const Clock::time_point now = Clock::now();
  if (entry.active >= limit_) {
    *retryAt = now + kRetry;
    return false;
  }
  if (entry.started && now < entry.lastStart + interval_) {
    *retryAt = entry.lastStart + interval_;
    return false;
  }
  ++entry.active;
  // Refused attempts do not reach this line, so asking often does not push the next start back.
  entry.lastStart = now;
  entry.started = true;
  return true;
}

void HostGate::Leave(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  --hosts_[host].active;
}

std::string HostGate::HostOf(const std::string& url) {
  const std::size_t slashes = url.find("//");
  if (slashes == std::string::npos) return url;
  const std::size_t from = slashes + 2;
  const std::size_t to = url.find_first_of("/?#", from);
  return url.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

}  // namespace quellix
