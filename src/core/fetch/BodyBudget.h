#pragma once

// The memory that the answer bodies of a fetcher's transfers take at once,
// against one limit: each transfer takes what its buffer holds as it grows
// and gives it back when its transfer ends, so that many pages in flight
// together (an endless page on every connection) hold no more than the
// limit of one page. Any thread.

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace quellix {

class BodyBudget {
 public:
  explicit BodyBudget(std::size_t limit) : limit_(limit) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;
  ~BodyBudget() = default;

  // Takes `bytes` more; false, taking nothing, when the sum would pass the
  // limit.
  bool Take(std::size_t bytes) {
    std::size_t held = held_.load();
    do {
      if (bytes > limit_ - std::min(limit_, held)) return false;
    } while (!held_.compare_exchange_weak(held, held + bytes));
    return true;
  }
  // Gives back bytes taken before.
  void Give(std::size_t bytes) { held_.fetch_sub(bytes); }

  std::size_t Limit() const { return limit_; }
  std::size_t Held() const { return held_.load(); }

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> held_{0};
};

}  // namespace quellix
