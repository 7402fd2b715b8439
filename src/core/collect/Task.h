#pragma once

// A lazy coroutine with a result: the steps of an item that wait for pages.
// A Task starts when it is awaited (or Start()ed) and resumes its awaiter when
// it ends; an exception thrown inside reaches whoever awaits it. A page the
// engine asks for either arrives at once (a fetcher that blocks: the task
// runs through without suspending) or later, when the run's loop resumes the
// task with it (several items in flight on one thread).
//
// Coroutine parameters are taken by value: a reference parameter would
// outlive the temporary it may be bound to once the coroutine suspends.

#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quellix {

template <typename T>
class Task;

namespace detail {

struct TaskPromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;

  std::suspend_always initial_suspend() noexcept { return {}; }
  // Hands control to the awaiter, if there is one.
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) noexcept {
      const std::coroutine_handle<> next = done.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  template <typename U>
  void return_value(U&& result) {
    value.emplace(std::forward<U>(result));
  }
  T Take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void Take() const {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;

  Task() = default;
  explicit Task(std::coroutine_handle<promise_type> handle) noexcept : handle_(handle) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Destroy();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Destroy(); }

  // Awaiting a task runs it; the awaiter goes on when it ends.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
    handle_.promise().continuation = awaiter;
    return handle_;
  }
  T await_resume() { return handle_.promise().Take(); }

  // For the loop that owns a task: runs it up to its first wait.
  void Start() {
    if (handle_ && !handle_.done()) handle_.resume();
  }
  bool Done() const noexcept { return !handle_ || handle_.done(); }
  // The result (or the exception) of a task that is done.
  T Result() { return handle_.promise().Take(); }

 private:
  void Destroy() noexcept {
    if (handle_) handle_.destroy();
    handle_ = nullptr;
  }

  std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

}  // namespace detail

// Runs a task whose waits all end at once (its pages come from a fetcher
// that blocks) and gives its result. A task that suspends for real cannot be
// finished here: that is a programming error, reported as logic_error.
template <typename T>
T RunToEnd(Task<T> task) {
  task.Start();
  if (!task.Done()) throw std::logic_error("a task waited for a page outside the run's loop");
  return task.Result();
}

}  // namespace quellix
