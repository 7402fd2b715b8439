#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/text/Matcher.h"

#include <pcre2.h>

#include <utility>

namespace quellix {

// Owns the compiled code and the match data of one pattern.
struct Matcher::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  int groupCount = 0;

  ~Compiled() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
};

Matcher::Matcher() = default;

Matcher::Matcher(std::string_view pattern) { SetPattern(pattern); }

Matcher::~Matcher() = default;
Matcher::Matcher(Matcher&&) noexcept = default;
Matcher& Matcher::operator=(Matcher&&) noexcept = default;

bool Matcher::SetPattern(std::string_view pattern) {
  if (havePattern_ && pattern == pattern_) {
    matched_ = false;
    return IsValid();
  }
  havePattern_ = true;
  pattern_.assign(pattern);
  error_.clear();
  compiled_.reset();
  matched_ = false;

  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(), 0,
                                   &errorCode, &errorOffset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(errorCode, message, sizeof message);
    error_ = "offset " + std::to_string(errorOffset) + ": " + reinterpret_cast<const char*>(message);
    return false;
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when unavailable
  compiled_ = std::make_unique<Compiled>();
  compiled_->code = code;
  compiled_->data = pcre2_match_data_create_from_pattern(code, nullptr);
  uint32_t groups = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  compiled_->groupCount = static_cast<int>(groups);
  return true;
}

bool Matcher::IsValid() const { return compiled_ != nullptr; }

void Matcher::SetSubject(std::string subject) {
  subject_ = std::move(subject);
  matched_ = false;
}

bool Matcher::Match() { return MatchFrom(0); }

bool Matcher::MatchNext() { return MatchFrom(matched_ ? MatchEnd() : 0); }

bool Matcher::MatchFrom(std::size_t offset) {
  matched_ = false;
  if (!compiled_ || offset > subject_.size()) {
    return false;
  }
  const int rc = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(subject_.data()), subject_.size(),
                             offset, PCRE2_NOTEMPTY, compiled_->data, nullptr);
  matched_ = rc > 0;
  return matched_;
}

std::string_view Matcher::GroupView(int n) const {
  if (!matched_ || n < 0 || n > GroupCount()) {
    return {};
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(compiled_->data);
  const PCRE2_SIZE start = ovector[2 * n];
  const PCRE2_SIZE end = ovector[2 * n + 1];
  if (start == PCRE2_UNSET || end < start) {
    return {};
  }
  return std::string_view(subject_).substr(start, end - start);
}

std::string Matcher::Group(int n) const { return std::string(GroupView(n)); }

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
  SetSubject(std::move(result));
  return count;
}

}  // namespace quellix
