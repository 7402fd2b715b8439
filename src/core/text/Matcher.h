#pragma once

// A regular-expression matcher over byte strings (PCRE2, 8-bit code units).
// Patterns compile with no options: case-sensitive, "." stops at a line feed,
// and a match of length zero is never accepted. A matcher holds a pattern, a
// subject and the state of its last match.
//
// Each distinct pattern text is compiled and JIT-compiled once per process:
// the compiled code is kept in a process-wide table (bounded; shared by all
// threads, which only read it) and every matcher keeps its own match data for
// the patterns it has used, so switching back and forth between patterns
// costs a lookup, not a compile. A matcher itself is used by one thread at a
// time.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quellix {

class Matcher {
 public:
  Matcher();
  explicit Matcher(std::string_view pattern);
  ~Matcher();
  Matcher(Matcher&&) noexcept;
  Matcher& operator=(Matcher&&) noexcept;
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // Sets the pattern; compiles it when it differs from the current one.
  // Returns false when it does not compile; Error() then says why and every
  // match fails until a good pattern is set.
  bool SetPattern(std::string_view pattern);
  const std::string& Pattern() const { return pattern_; }
  bool IsValid() const;
  // "offset N: message" of the last compile failure, empty when none.
  const std::string& Error() const { return error_; }

  // The text searched by Match() and MatchNext(). Resets the match state.
  void SetSubject(std::string subject);
  const std::string& Subject() const { return subject_; }

  // First match from the start of the subject.
  bool Match();
  // Next match, starting where the previous match ended. Without a previous
  // match it is the same as Match().
  bool MatchNext();

  // Text of numbered group n of the last match; group 0 is the whole match.
  // A group that did not take part, or no match at all, gives empty text.
  std::string Group(int n) const;
  std::string_view GroupView(int n) const;
  int GroupCount() const;  // capturing groups of the pattern
  std::size_t MatchStart() const;
  std::size_t MatchEnd() const;
  bool HasMatch() const { return matched_; }

  // Replaces every match (left to right, non-overlapping, inserted text not
  // searched again) by the replacement text, taken literally. The result
  // becomes the new subject. Returns the number of replacements.
  std::size_t ReplaceAll(std::string_view replacement);

 private:
  bool MatchFrom(std::size_t offset);

  struct Compiled;
  // The patterns this matcher has used, by text; compiled_ points into it.
  struct Cache;
  std::unique_ptr<Cache> cache_;
  Compiled* compiled_ = nullptr;
  std::string pattern_;
  std::string error_;
  std::string subject_;
  bool matched_ = false;
  bool havePattern_ = false;
};

}  // namespace quellix
