#pragma once

// The parts of a file replacement that both systems' implementations share:
// a buffered stream buffer over a write function, and the table of the
// temporary files in progress that a signal or console-control handler can
// reach. Included only by the Files*.cpp files.

#include <atomic>
#include <cstddef>
#include <streambuf>
#include <string>

#include "core/platform/Files.h"

namespace quellix::platform::detail {

// A buffered output stream buffer over write(data, size), which returns 0 or
// the system's code of the failure; the code of the first failed write is
// kept and every later write refused.
template <typename Write, typename Code>
class WriteStreamBuf : public std::streambuf {
 public:
  explicit WriteStreamBuf(Write write) : write_(write) { setp(buffer_, buffer_ + sizeof buffer_); }
  WriteStreamBuf(const WriteStreamBuf&) = delete;
  WriteStreamBuf& operator=(const WriteStreamBuf&) = delete;
  ~WriteStreamBuf() override = default;

  Code ErrorCode() const { return errorCode_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n >= static_cast<std::streamsize>(sizeof buffer_)) {
      if (!Drain() || !Put(s, static_cast<std::size_t>(n))) return 0;
      return n;
    }
    return std::streambuf::xsputn(s, n);
  }

  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    const bool ok = Put(pbase(), n);
    setp(buffer_, buffer_ + sizeof buffer_);
    return ok;
  }

  bool Put(const char* data, std::size_t size) {
    if (errorCode_ != 0) return false;
    errorCode_ = write_(data, size);
    return errorCode_ == 0;
  }

  Write write_;
  Code errorCode_ = 0;
  char buffer_[64 * 1024];
};

// Lets body write through a WriteStreamBuf over write. False with *error
// set when the body or a write failed; systemError(code) is the text of a
// system failure.
template <typename Code, typename Write, typename SystemError>
bool WriteThrough(Write write, const WriteBody& body, const std::string& shownName, SystemError systemError,
                  std::string* error) {
  WriteStreamBuf<Write, Code> buffer(write);
  std::ostream out(&buffer);
  std::string reason;
  const bool bodyOk = body(out, &reason);
  out.flush();
  if (buffer.ErrorCode() != 0) {
    if (error) *error = shownName + ": " + systemError(buffer.ErrorCode());
    return false;
  }
  if (!bodyOk || !out) {
    if (error) *error = shownName + ": " + (reason.empty() ? std::string("the file could not be written") : reason);
    return false;
  }
  return true;
}

// The temporary files being written: fixed slots of fixed size, claimed and
// released with atomics, so that a handler can walk them at any moment.
template <typename Char, std::size_t kPathSize>
class PendingFiles {
 public:
  // Registers a temporary path; returns the slot or -1 when none is free (the
  // write goes on, only the clean-up on a signal is lost).
  int Claim(const std::basic_string<Char>& path) {
    if (path.size() >= kPathSize) return -1;
    for (std::size_t i = 0; i < kSlots; ++i) {
      bool expected = false;
      if (slots_[i].claimed.compare_exchange_strong(expected, true)) {
        path.copy(slots_[i].path, path.size());
        slots_[i].path[path.size()] = Char{};
        slots_[i].ready.store(true);
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  void Release(int slot) {
    if (slot < 0) return;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.ready.store(false);
    s.claimed.store(false);
  }

  // Calls remove(path) for every registered path; handler-safe when remove is.
  template <typename Remove>
  void RemoveAll(Remove remove) noexcept {
    for (Slot& slot : slots_) {
      if (slot.ready.load()) remove(slot.path);
    }
  }

 private:
  static constexpr std::size_t kSlots = 8;
  struct Slot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> ready{false};
    Char path[kPathSize] = {};
  };
  Slot slots_[kSlots];
};

// Closes the file and removes the temporary file unless kept; holds the
// file's slot in `pending` meanwhile. Traits: Handle, kNone, Close(handle)
// -> Code (0 when it went well), Remove(path).
template <typename Traits, typename Pending>
class TempFileGuard {
 public:
  using Handle = typename Traits::Handle;
  using Path = typename Traits::Path;

  TempFileGuard(Pending& pending, Handle file, Path temp) : pending_(pending), file_(file), temp_(std::move(temp)) {
    if (!temp_.empty()) slot_ = pending_.Claim(temp_);
  }
  ~TempFileGuard() {
    if (file_ != Traits::kNone) Traits::Close(file_);
    if (!temp_.empty()) Traits::Remove(temp_.c_str());
    pending_.Release(slot_);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  // Closes the file; returns 0 or the code of the failure.
  auto Close() {
    const Handle file = file_;
    file_ = Traits::kNone;
    return Traits::Close(file);
  }
  void KeepFile() {
    temp_.clear();
    pending_.Release(slot_);
    slot_ = -1;
  }

 private:
  Pending& pending_;
  Handle file_;
  Path temp_;
  int slot_ = -1;
};

}  // namespace quellix::platform::detail
