/*
 * Replaces text by building a second string, so old and new text may differ in length without the
 * tail being shifted at each hit.
 */
#include "core/export/TextReplace.h"

namespace quellix {

std::string ReplaceEvery(std::string_view subject, std::string_view what, std::string_view with) {
  std::string out(subject);
  ReplaceEveryInPlace(out, what, with);
  return out;
}

std::size_t ReplaceEveryInPlace(std::string& subject, std::string_view what, std::string_view with) {
  // An empty what would match at pos without moving it on, and the loop below would not end.
  if (what.empty()) return 0;
  std::size_t hit = subject.find(what);
  if (hit == std::string::npos) return 0;

  std::string out;
  out.reserve(subject.size());
  std::size_t pos = 0;
  std::size_t count = 0;
  while (hit != std::string::npos) {
    out.append(subject, pos, hit - pos);
    out.append(with);
    // The search goes on behind the match: "aa" replaced by "b" turns "aaa" into "ba", with a
    // count of 1.
    pos = hit + what.size();
    ++count;
    hit = subject.find(what, pos);
  }
  out.append(subject, pos, std::string::npos);
  subject = std::move(out);
  return count;
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace quellix
