#pragma once

// A limit on the calls of one kind to the sample gateway: after limitAfter
// calls the next one starts a ban of banSeconds, during which every call is
// refused. Thread-safe.

#include <chrono>
#include <mutex>
#include <optional>

namespace quellix::samplesite {

class SampleCallLimit {
 public:
  SampleCallLimit(int limitAfter, int banSeconds) : limitAfter_(limitAfter), banSeconds_(banSeconds) {}

  // Counts a call: the seconds the ban still lasts when it is refused.
  std::optional<long long> RefusedFor() {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (now < banUntil_) return std::chrono::ceil<std::chrono::seconds>(banUntil_ - now).count();
    if (limitAfter_ > 0 && ++calls_ > limitAfter_) {
      calls_ = 0;
      banUntil_ = now + std::chrono::seconds(banSeconds_);
      return banSeconds_;
    }
    return std::nullopt;
  }

 private:
  const int limitAfter_;
  const int banSeconds_;
  std::mutex mutex_;
  int calls_ = 0;  // since the last ban
  std::chrono::steady_clock::time_point banUntil_{};
};

}  // namespace quellix::samplesite
