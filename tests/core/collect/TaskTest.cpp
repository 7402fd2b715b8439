// The coroutines of the engine's steps: results and exceptions reach the
// awaiter, a step that waits is resumed where it waited, and a step that
// waits cannot be run as if its pages came at once.

#include "core/collect/Task.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>
#include <string>

namespace quellix {
namespace {

// Holds the step that awaits it until the test resumes it with a value.
struct Later {
  std::coroutine_handle<> waiting;
  std::string value;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> step) noexcept { waiting = step; }
  std::string await_resume() const { return value; }
};

Task<std::string> Twice(std::string text) {
  co_return text + text;
}

Task<int> Length(std::string text) {
  const std::string doubled = co_await Twice(std::move(text));
  co_return static_cast<int>(doubled.size());
}

Task<int> Fails() {
  co_await Twice("x");
  throw std::runtime_error("no page");
}

Task<std::string> WaitsFor(Later& later) {
  const std::string first = co_await later;
  co_return co_await Twice(first);
}

Task<> Outer(Later& later, std::string& out) {
  out = co_await WaitsFor(later);
}

TEST(TaskTest, ResultsAndExceptionsReachTheAwaiter) {
  EXPECT_EQ(RunToEnd(Length("abc")), 6);
  EXPECT_THROW(RunToEnd(Fails()), std::runtime_error);
}

TEST(TaskTest, AWaitingStepGoesOnWhereItWaited) {
  Later later;
  std::string out;
  Task<> task = Outer(later, out);
  task.Start();
  ASSERT_FALSE(task.Done());
  ASSERT_TRUE(later.waiting);
  later.value = "ab";
  later.waiting.resume();
  EXPECT_TRUE(task.Done());
  EXPECT_EQ(out, "abab");
}

TEST(TaskTest, AStepThatWaitsIsNotRunAsIfItsPagesCameAtOnce) {
  Later later;
  EXPECT_THROW(RunToEnd(WaitsFor(later)), std::logic_error);
}

}  // namespace
}  // namespace quellix
