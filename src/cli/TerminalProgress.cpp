/*
 * Redraws one labelled bar in place on standard error, and ends the line only if something was
 * drawn.
 */
#include "cli/TerminalProgress.h"

#include <cstdio>

namespace quellix::cli {

void TerminalProgress::SetMaximum(std::size_t maximum) {
  maximum_ = maximum;
}

void TerminalProgress::Show(std::size_t done, const std::string& note) {
  if (!enabled_) return;
  constexpr int kWidth = 30;
  // Only the bar is capped, not the printed count: 7 of 20 fills 7 * 30 / 20 = 10 cells. A zero
  // maximum skips the division.
  const std::size_t shown = maximum_ == 0 ? 0 : (done > maximum_ ? maximum_ : done);
  const int filled = maximum_ == 0 ? 0 : static_cast<int>(shown * kWidth / maximum_);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r%s [%s] %zu/%zu %s\033[K", label_.c_str(), bar.c_str(), done, maximum_, note.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void TerminalProgress::Finish() {
  if (drawn_) {
    std::fputc('\n', stderr);
    std::fflush(stderr);
    drawn_ = false;
  }
}

}  // namespace quellix::cli
