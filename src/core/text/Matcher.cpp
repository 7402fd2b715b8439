// Searches and replaces in byte strings with PCRE2, sharing compiled patterns between matchers.
// SetPattern looks in the matcher's own cache first, then in the process-wide table, and compiles
// only when both lack the pattern. The compiled code is shared and read-only, while the match data
// that PCRE2 writes to belongs to one matcher. MatchFrom does the searching for Match, MatchNext
// and ReplaceAll; the group and position getters then read the offsets it left, which count only
// while matched_ is true.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/text/Matcher.h"

#include <pcre2.h>

#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace quellix {
namespace {

// Compiled (and, where the platform allows, JIT-compiled) code of one pattern.
// Immutable once made, so any number of threads may match with it at once.
struct Code {
  pcre2_code* code = nullptr;
  int groupCount = 0;

  explicit Code(pcre2_code* compiled) : code(compiled) {
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    groupCount = static_cast<int>(groups);
  }
  ~Code() { pcre2_code_free(code); }
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;
};

// The is_transparent marks here and in std::equal_to<> let find take a string_view without
// building a std::string for each lookup.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// Patterns compiled by this process. The program uses a few dozen; past the
// bound a pattern is compiled for its matcher alone.
constexpr std::size_t kMaxSharedPatterns = 1024;
// Patterns one matcher keeps match data for; past it the matcher starts afresh.
constexpr std::size_t kMaxMatcherPatterns = 64;

struct CompileFailure {
  int code = 0;
  PCRE2_SIZE offset = 0;
};

std::shared_ptr<const Code> CompileCode(std::string_view pattern, CompileFailure* failure) {
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &failure->code,
                                   &failure->offset, nullptr);
  if (code == nullptr) return nullptr;
  // The result may be ignored because pcre2_match uses the JIT code when there is some and
  // interprets the pattern otherwise.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when unavailable
  return std::make_shared<const Code>(code);
}

// The process-wide table; a pattern that does not compile is not kept.
std::shared_ptr<const Code> SharedCode(std::string_view pattern, CompileFailure* failure) {
  static std::mutex mutex;
  static TextMap<std::shared_ptr<const Code>> table;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = table.find(pattern); found != table.end()) return found->second;
  }
  // Compiled outside the lock; two threads may compile the same pattern once
  // each, and the first one kept wins.
  std::shared_ptr<const Code> code = CompileCode(pattern, failure);
  if (!code) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  // With a full table the code is returned unlisted, and the calling matcher's shared_ptr alone
  // keeps it alive.
  if (table.size() >= kMaxSharedPatterns) return code;
  // Returns the table's entry and not code, which may be moved from even when another thread has
  // already put the pattern in.
  return table.emplace(std::string(pattern), std::move(code)).first->second;
}

}  // namespace

// The code of one pattern with this matcher's own match data.
struct Matcher::Compiled {
  // Must stay the first member: members are initialised in this order, and code and groupCount are
  // read through shared after from has been moved away.
  std::shared_ptr<const Code> shared;
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  int groupCount = 0;

  explicit Compiled(std::shared_ptr<const Code> from)
      : shared(std::move(from)),
        code(shared->code),
        data(pcre2_match_data_create_from_pattern(code, nullptr)),
        groupCount(shared->groupCount) {
    if (data == nullptr) throw std::bad_alloc();
  }
  ~Compiled() { pcre2_match_data_free(data); }
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
};

struct Matcher::Cache {
  TextMap<std::unique_ptr<Compiled>> patterns;
};

Matcher::Matcher() = default;

Matcher::Matcher(std::string_view pattern) {
  SetPattern(pattern);
}

Matcher::~Matcher() = default;
Matcher::Matcher(Matcher&& other) noexcept {
  *this = std::move(other);
}

Matcher& Matcher::operator=(Matcher&& other) noexcept {
  if (this == &other) return *this;
  // Moving the unique_ptr leaves the cached entries where they are, so the compiled_ pointer taken
  // over next still points to a live one.
  cache_ = std::move(other.cache_);
  compiled_ = std::exchange(other.compiled_, nullptr);
  pattern_ = std::move(other.pattern_);
  error_ = std::move(other.error_);
  subject_ = std::move(other.subject_);
  matched_ = std::exchange(other.matched_, false);
  havePattern_ = std::exchange(other.havePattern_, false);
  // A moved-from string has unspecified content; clearing leaves other as an empty matcher that
  // can be given a new pattern.
  other.pattern_.clear();
  other.error_.clear();
  other.subject_.clear();
  return *this;
}

bool Matcher::SetPattern(std::string_view pattern) {
  // Also covers a pattern that failed before: it is not compiled again, and error_ keeps its
  // message. havePattern_ tells an empty pattern that was set from none at all, so a first
  // SetPattern("") still compiles.
  if (havePattern_ && pattern == pattern_) {
    matched_ = false;
    return IsValid();
  }
  havePattern_ = true;
  pattern_.assign(pattern);
  error_.clear();
  compiled_ = nullptr;
  matched_ = false;

  if (!cache_) cache_ = std::make_unique<Cache>();
  if (const auto found = cache_->patterns.find(pattern_); found != cache_->patterns.end()) {
    compiled_ = found->second.get();
    return true;
  }
  CompileFailure failure;
  std::shared_ptr<const Code> code = SharedCode(pattern_, &failure);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(failure.code, message, sizeof message);
    error_ = "offset " + std::to_string(failure.offset) + ": " + reinterpret_cast<const char*>(message);
    return false;
  }
  auto compiled = std::make_unique<Compiled>(std::move(code));
  // Destroys the match data of all cached patterns, which is why compiled_ was reset above and is
  // set only afterwards. Code held in the shared table survives, so returning to such a pattern
  // needs new match data but no compile.
  if (cache_->patterns.size() >= kMaxMatcherPatterns) cache_->patterns.clear();
  compiled_ = compiled.get();
  cache_->patterns.emplace(pattern_, std::move(compiled));
  return true;
}

bool Matcher::IsValid() const {
  return compiled_ != nullptr;
}

void Matcher::SetSubject(std::string subject) {
  subject_ = std::move(subject);
  matched_ = false;
}

bool Matcher::Match() {
  return MatchFrom(0);
}

bool Matcher::MatchNext() {
  // MatchEnd is read before MatchFrom clears matched_. After a failed search the next call starts
  // at 0 again, so a loop has to stop at the first false.
  return MatchFrom(matched_ ? MatchEnd() : 0);
}

bool Matcher::MatchFrom(std::size_t offset) {
  matched_ = false;
  if (!compiled_ || offset > subject_.size()) {
    return false;
  }
  // The whole subject is passed with an offset, not a cut-off rest, so "^", "\b" and lookbehinds
  // still see the text before it. PCRE2_NOTEMPTY also keeps ReplaceAll moving: an empty match
  // would leave its offset unchanged and repeat forever.
  const int rc = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(subject_.data()), subject_.size(), offset,
                             PCRE2_NOTEMPTY, compiled_->data, nullptr);
  // Negative results cover both no match and an error such as an exceeded match limit; callers see
  // false for either.
  matched_ = rc > 0;
  return matched_;
}

// The view points into subject_, so it must not be used after SetSubject, a successful ReplaceAll
// or the end of the matcher.
std::string_view Matcher::GroupView(int n) const {
  if (!matched_ || n < 0 || n > GroupCount()) {
    return {};
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(compiled_->data);
  // Offsets lie in pairs, so group 2 has its start at index 4 and its end at 5. With "(a)|(b)" on
  // "b", group 1 took no part and its start is PCRE2_UNSET.
  const auto pair = 2 * static_cast<std::size_t>(n);
  const PCRE2_SIZE start = ovector[pair];
  const PCRE2_SIZE end = ovector[pair + 1];
  if (start == PCRE2_UNSET || end < start) {
    return {};
  }
  return std::string_view(subject_).substr(start, end - start);
}

std::string Matcher::Group(int n) const {
  return std::string(GroupView(n));
}

int Matcher::GroupCount() const {
  return compiled_ ? compiled_->groupCount : 0;
}

std::size_t Matcher::MatchStart() const {
  return matched_ ? pcre2_get_ovector_pointer(compiled_->data)[0] : 0;
}

std::size_t Matcher::MatchEnd() const {
  return matched_ ? pcre2_get_ovector_pointer(compiled_->data)[1] : 0;
}

std::size_t Matcher::ReplaceAll(std::string_view replacement) {
  if (!compiled_) {
    return 0;
  }
  std::string result;
  std::size_t copiedTo = 0;
  std::size_t count = 0;
  std::size_t offset = 0;
  // The subject stays untouched during the loop and the result grows beside it. Replacing "a" by
  // "aa" in "banana" matches at 1, 3 and 5, gives "baanaanaa" and returns 3.
  while (MatchFrom(offset)) {
    const std::size_t start = MatchStart();
    const std::size_t end = MatchEnd();
    result.append(subject_, copiedTo, start - copiedTo);
    result.append(replacement);
    copiedTo = end;
    offset = end;
    ++count;
  }
  if (count == 0) {
    return 0;
  }
  result.append(subject_, copiedTo, std::string::npos);
  // Also clears the match state, since the old offsets do not fit the new text.
  SetSubject(std::move(result));
  return count;
}

}  // namespace quellix
