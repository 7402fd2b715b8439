#pragma once

// Requests to one host: at most `limit` at once, starts at least `interval`
// apart. Shared by every queue of a fetcher, which may be used by several
// threads.

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace quellix {

class HostGate {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a request held by the limit on requests at once waits before
  // it asks again.
  static constexpr std::chrono::milliseconds kRetry{50};

  HostGate(int limit, std::chrono::milliseconds interval);

  // Whether a request to host may start now; false, with the time to ask
  // again in *retryAt, when it must wait.
  bool TryEnter(const std::string& host, Clock::time_point* retryAt);
  void Leave(const std::string& host);

  // The host of an address ("HOST[:PORT]" between "//" and the path); the
  // whole address when it has no "//".
  static std::string HostOf(const std::string& url);

 private:
  struct Host {
    int active = 0;
    bool started = false;
    Clock::time_point lastStart;
  };

  const int limit_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::map<std::string, Host> hosts_;
};

}  // namespace quellix
