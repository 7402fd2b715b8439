#pragma once

// A one-line progress bar on standard error, redrawn in place. Shown only
// when standard error is a terminal and --quiet was not given.

#include <cstddef>
#include <string>

namespace quellix::cli {

class TerminalProgress {
 public:
  TerminalProgress(bool enabled, std::string label) : enabled_(enabled), label_(std::move(label)) {}
  ~TerminalProgress() { Finish(); }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void SetMaximum(std::size_t maximum);
  // Redraws with `done` of the maximum and an extra note (e.g. "17 rows").
  void Show(std::size_t done, const std::string& note = {});
  // Ends the line, once.
  void Finish();

 private:
  bool enabled_;
  bool drawn_ = false;
  std::string label_;
  std::size_t maximum_ = 0;
};

}  // namespace quellix::cli
