/*
 * Scans pasted text once from left to right and gathers platform links, 淘口令 and id lines, each
 * with its byte span. FindMaterials runs a Finder: at a line start it tries an id line, then at
 * each place it stops it tries an address before a password, and adds what it finds to found_ in
 * order of place. JoinShareTexts then goes line by line, folds a password into the link with the
 * same code and asks TitleBeside for titles. Marks and brackets are matched as UTF-8 bytes, so
 * other input has to go through ConversionText first.
 */
#include "core/convert/MaterialFinder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "core/text/Gbk.h"

namespace quellix::convert {
namespace {

// Entries must be in lower case and without a port: BareHostAt lowers only the text's side, and
// IsItemPageHost compares whole names exactly. A subdomain needs its own entry, as
// chaoshi.detail.tmall.com has.
constexpr std::array<std::string_view, 6> kItemHosts = {
    "item.taobao.com",          "detail.tmall.com", "detail.tmall.hk",
    "chaoshi.detail.tmall.com", "h5.m.taobao.com",  "a.m.taobao.com",
};
constexpr std::array<std::string_view, 6> kShortHosts = {
    "m.tb.cn", "e.tb.cn", "s.click.taobao.com", "uland.taobao.com", "ai.taobao.com", "temai.taobao.com",
};
// The marks a 淘口令 stands between, as UTF-8.
constexpr std::array<std::string_view, 12> kMarks = {
    "\xEF\xBF\xA5",  // ￥
    "$",
    "\xE2\x82\xAC",  // €
    "\xE2\x82\xA4",  // ₤
    "\xC2\xA2",      // ¢
    "\xE2\x82\xB3",  // ₳
    "\xE2\x82\xB4",  // ₴
    "\xE2\x82\xB0",  // ₰
    "\xE2\x82\xB5",  // ₵
    "(",
    ")",
    "/",
};
// Both bounds are included and count the letters and digits between the marks; TakePassword turns
// down a run of 7 or of 14.
constexpr std::size_t kShortestCode = 8;
constexpr std::size_t kLongestCode = 13;

bool IsAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Bytes of an address: the characters RFC 3986 allows, ASCII only.
bool IsUrlByte(unsigned char c) {
  if (IsAlnum(c)) return true;
  // strchr also finds the zero that ends its list, so without the last test a NUL byte in the text
  // would count as part of an address.
  return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != 0;
}

// `at` must not lie beyond the end of the text, or the unsigned subtraction wraps and the length
// test passes. Only the text is lowered, so `head` must be in lower case already.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view head) {
  if (text.size() - at < head.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != head[i]) return false;
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The mark that starts at `at`, or empty.
std::string_view MarkAt(std::string_view text, std::size_t at) {
  // No mark is the beginning of another, so the order of the list does not matter. compare stops
  // at the end of the text, so a mark cut off there does not match.
  for (std::string_view mark : kMarks) {
    if (text.compare(at, mark.size(), mark) == 0) return mark;
  }
  return {};
}

// Equal marks pair, and so do the two round brackets: ￥AbCd1234￥ is accepted, ￥AbCd1234$ is not.
bool MarksPair(std::string_view open, std::string_view close) {
  return open == close || (open == "(" && close == ")");
}

// The end of an address that starts at `at` (its scheme or its host), with
// the punctuation that closes a sentence left out.
std::size_t AddressEnd(std::string_view text, std::size_t at) {
  // The first loop takes every address byte, the second steps back over closing punctuation, so
  // "/h.abc)." ends after "abc". Chinese text ends the run at once, since its bytes are not ASCII.
  std::size_t end = at;
  while (end < text.size() && IsUrlByte(static_cast<unsigned char>(text[end]))) ++end;
  while (end > at && std::strchr(".,;:!?)]'", text[end - 1]) != nullptr) --end;
  return end;
}

// A known host of the platform written without a scheme, starting at `at`.
bool BareHostAt(std::string_view text, std::size_t at) {
  if (at > 0) {
    // An address byte just before means that a longer name or address is already under way: in
    // "x.m.tb.cn/" the "m" follows a dot and does not begin a host.
    const auto before = static_cast<unsigned char>(text[at - 1]);
    if (IsUrlByte(before)) return false;
  }
  auto fits = [&](std::string_view host) {
    if (!StartsWithNoCase(text, at, host)) return false;
    // Only a host with a path or query behind it counts, so a mere mention of "m.tb.cn" and a
    // longer name that begins with it are left alone.
    const std::size_t after = at + host.size();
    return after < text.size() && (text[after] == '/' || text[after] == '?');
  };
  return std::any_of(kShortHosts.begin(), kShortHosts.end(), fits) ||
         std::any_of(kItemHosts.begin(), kItemHosts.end(), fits);
}

Span LineAround(std::string_view text, const Span& span) {
  // A span at 0 is handled apart because begin - 1 would wrap. In "ab\ncdef" the span {5, 7} finds
  // the newline at 2 and gives the line {3, 7}; the newline itself is not part of it.
  const std::size_t lineStart = span.begin == 0 ? 0 : text.rfind('\n', span.begin - 1);
  const std::size_t begin = lineStart == std::string_view::npos || span.begin == 0 ? 0 : lineStart + 1;
  const std::size_t lineEnd = text.find('\n', span.end);
  return {begin, lineEnd == std::string_view::npos ? text.size() : lineEnd};
}

// The text between the first `open` and the next `close` inside the span.
std::string Between(std::string_view text, const Span& within, std::string_view open, std::string_view close) {
  const std::string_view line = text.substr(within.begin, within.end - within.begin);
  const std::size_t from = line.find(open);
  if (from == std::string_view::npos) return {};
  // The search ends with the span, so a bracket on the next line cannot close this one. A missing
  // bracket and an empty pair both give an empty string, and TitleBeside then tries its next
  // source.
  const std::size_t to = line.find(close, from + open.size());
  if (to == std::string_view::npos) return {};
  return std::string(line.substr(from + open.size(), to - from - open.size()));
}

std::string TrimBlanks(std::string_view text) {
  static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
  // Repeats until a round cuts nothing, because ASCII blanks and ideographic spaces may alternate
  // at either end.
  bool cut = true;
  while (cut && !text.empty()) {
    cut = false;
    // Without the cast, bytes of Chinese text would be negative where char is signed and would be
    // cut off as blanks.
    if (static_cast<unsigned char>(text.front()) <= ' ') {
      text.remove_prefix(1);
      cut = true;
    } else if (text.substr(0, 3) == kIdeographicSpace) {
      text.remove_prefix(3);
      cut = true;
    }
    if (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
      text.remove_suffix(1);
      cut = true;
    } else if (text.size() >= 3 && text.substr(text.size() - 3) == kIdeographicSpace) {
      text.remove_suffix(3);
      cut = true;
    }
  }
  return std::string(text);
}

// The platform's own words in a share text, which are never a title.
bool IsPlatformWord(std::string_view word) {
  static constexpr std::array<std::string_view, 6> kWords = {"淘宝", "天猫", "淘特", "淘宝网", "天猫超市", "闲鱼"};
  return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

// The title of a share text: between 「 and 」 on the material's line, else
// a bracketed 【…】 that is not the platform's name, else (for a 口令 or a
// short link) the rest of the line without materials and instructions.
std::string TitleBeside(std::string_view text, const Material& material, const std::vector<Material>& all) {
  const Span line = LineAround(text, material.span);
  if (std::string quoted = TrimBlanks(Between(text, line, "「", "」")); !quoted.empty()) return quoted;
  std::string_view rest = text.substr(line.begin, line.end - line.begin);
  for (std::size_t at = 0; (at = rest.find("【", at)) != std::string_view::npos;) {
    const std::size_t to = rest.find("】", at);
    if (to == std::string_view::npos) break;
    // Each bracket is three bytes in UTF-8, hence at + 3. In "【淘宝】【新款外套】" the first word is passed
    // over and the second one returned.
    std::string word = TrimBlanks(rest.substr(at + 3, to - at - 3));
    if (!word.empty() && !IsPlatformWord(word)) return word;
    at = to;
  }
  // An id line or an item page link takes its title from brackets only; the leftover words of the
  // line are used just for passwords and short links.
  if (material.kind == MaterialKind::ItemId || (material.kind == MaterialKind::Link && !material.shortLink)) return {};
  // The line with every material and the bracketed platform name blanked out.
  std::string remains(rest);
  // The bytes are overwritten one for one, not erased, so the offsets of the remaining spans stay
  // right. This has to come before the cuts below, which shorten the string.
  for (const Material& other : all) {
    std::vector<Span> spans = other.companions;
    spans.push_back(other.span);
    for (const Span& s : spans) {
      if (s.begin < line.begin || s.end > line.end) continue;
      std::fill(remains.begin() + static_cast<long>(s.begin - line.begin),
                remains.begin() + static_cast<long>(s.end - line.begin), ' ');
    }
  }
  // The line ends at the earliest of these words that it holds; a line that begins with 复制
  // therefore leaves no title.
  for (std::string_view cut : {"复制", "打开", "点击链接", "長按", "长按"}) {
    if (const std::size_t at = remains.find(cut); at != std::string::npos) remains.resize(at);
  }
  for (std::size_t at = 0; (at = remains.find("【")) != std::string::npos;) {
    const std::size_t to = remains.find("】", at);
    if (to == std::string::npos) break;
    remains.erase(at, to + 3 - at);
  }
  std::string title = TrimBlanks(remains);
  // Slashes and blanks can enclose each other, so they are cut in turn: "/ 外套 /" becomes "外套 /",
  // then "外套".
  while (!title.empty() && (title.front() == '/' || title.back() == '/')) {
    title = TrimBlanks(title.front() == '/' ? title.substr(1) : title.substr(0, title.size() - 1));
  }
  // A share code such as "CZ0001" or "HU108" beside the link is no title.
  const bool code = title.size() <= 8 && std::all_of(title.begin(), title.end(),
                                                     [](char c) { return IsAlnum(static_cast<unsigned char>(c)); });
  // An empty title also counts as a code here, since all_of holds for no characters, and the
  // result is empty either way. A Chinese title never does, because its bytes are not ASCII
  // letters or digits.
  return code ? std::string() : title;
}

bool ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 could only begin overlong forms and bytes from F5 up would exceed U+10FFFF, so
    // these fall through to the failure below, as does a continuation byte without a lead byte.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    const auto second = static_cast<unsigned char>(text[i + 1]);
    // The second byte settles what the lead byte leaves open: low ones after E0 or F0 are overlong
    // forms, ED above 9F is a surrogate, and F4 above 8F lies past U+10FFFF.
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second > 0x8F))
      return false;
    i += length;
  }
  return true;
}

// The first bytes of the marks, and a leading digit.
bool MayStartPassword(unsigned char c) {
  // This must keep step with kMarks: Run does not try a password at any other byte, so a new mark
  // with another first byte would not be found as an opening mark.
  return IsDigit(c) || c == '$' || c == '(' || c == ')' || c == '/' || c == 0xEF || c == 0xE2 || c == 0xC2;
}

// One object serves one scan. found_ grows in the order of places, which JoinShareTexts needs to
// group materials by line, and Run moves it out at the end, so each text takes a new Finder.
class Finder {
 public:
  explicit Finder(std::string_view text) : text_(text) {}

  std::vector<Material> Run() {
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (i < text_.size()) {
      // An id line is recorded but not skipped. Scanning its characters again adds nothing,
      // because an id holds neither a dot, a colon nor a mark. No material crosses a newline, so
      // lineStart stays right.
      if (i == lineStart) TakeIdLine(i);
      const char c = text_[i];
      if (c == '\n') {
        ++i;
        lineStart = i;
        continue;
      }
      // Addresses are tried before passwords because '/', '$' and brackets occur in them and are
      // marks as well. TakeAddress also steps over addresses of other hosts, so no password is
      // looked for inside them.
      if ((c == 'h' || c == 'H') && (StartsWithNoCase(text_, i, "http://") || StartsWithNoCase(text_, i, "https://"))) {
        i = TakeAddress(i);
        continue;
      }
      if (IsAlnum(static_cast<unsigned char>(c)) && BareHostAt(text_, i)) {
        i = TakeAddress(i);
        continue;
      }
      if (MayStartPassword(static_cast<unsigned char>(c)) && TakePassword(i) > i) {
        // A result beyond i means that TakePassword has just added its material, so back() is that
        // one.
        i = found_.back().span.end;
        continue;
      }
      ++i;
    }
    JoinShareTexts();
    return std::move(found_);
  }

 private:
  void TakeIdLine(std::size_t start) {
    std::size_t end = text_.find('\n', start);
    if (end == std::string_view::npos) end = text_.size();
    std::size_t b = start;
    std::size_t e = end;
    while (b < e && (text_[b] == ' ' || text_[b] == '\t')) ++b;
    while (e > b && (text_[e - 1] == ' ' || text_[e - 1] == '\t' || text_[e - 1] == '\r')) --e;
    // The whole trimmed line has to be an id: "  123456789012 \r" counts, while "id 123456789012"
    // does not.
    const std::string_view word = text_.substr(b, e - b);
    if (!IsItemId(word)) return;
    Material m;
    m.kind = MaterialKind::ItemId;
    m.span = {b, e};
    m.text = std::string(word);
    m.itemId = m.text;
    found_.push_back(std::move(m));
  }

  std::size_t TakeAddress(std::size_t at) {
    const std::size_t end = AddressEnd(text_, at);
    const std::string_view url = text_.substr(at, end - at);
    // HostOfAddress gives nothing without a scheme, so one is put in front for this call only; the
    // material's text stays as written.
    const std::string host =
        HostOfAddress(url.find("://") == std::string_view::npos ? "http://" + std::string(url) : std::string(url));
    if (IsItemPageHost(host) || IsShortLinkHost(host)) {
      Material m;
      m.kind = MaterialKind::Link;
      m.span = {at, end};
      m.text = std::string(url);
      m.host = host;
      m.shortLink = IsShortLinkHost(host);
      if (!m.shortLink) m.itemId = ItemIdOfAddress(url);
      // JoinShareTexts pairs a link with its password by this code. Without tk= it stays empty and
      // matches none, since a password's code has at least 8 characters.
      if (m.shortLink) m.code = QueryValue(url, "tk");
      found_.push_back(std::move(m));
    }
    // At least one byte forward, so the loop in Run cannot stand still.
    return std::max(end, at + 1);
  }

  // A 口令 whose first mark (or leading digit) is at `at`: its end, or `at`.
  std::size_t TakePassword(std::size_t at) {
    std::size_t begin = at;
    std::string lead;
    std::size_t markAt = at;
    if (IsDigit(static_cast<unsigned char>(text_[at]))) {
      // The lead must be a single digit of its own. In "12￥AbCd1234￥" neither digit qualifies, and
      // the match begins at the mark with an empty lead.
      if (at > 0 && IsAlnum(static_cast<unsigned char>(text_[at - 1]))) return at;
      lead = std::string(1, text_[at]);
      markAt = at + 1;
      if (markAt >= text_.size()) return at;
    } else if (at > 0 && IsAlnum(static_cast<unsigned char>(text_[at - 1])) && text_[at] == '/') {
      // A slash right after a letter or digit separates two words, as in "a/b", and opens no
      // password.
      return at;
    }
    const std::string_view open = MarkAt(text_, markAt);
    if (open.empty()) return at;
    const std::size_t codeStart = markAt + open.size();
    std::size_t codeEnd = codeStart;
    // The run may grow to 14, one more than the longest code, so that an overlong word is seen as
    // such and rejected instead of being cut to 13.
    while (codeEnd < text_.size() && codeEnd - codeStart <= kLongestCode &&
           IsAlnum(static_cast<unsigned char>(text_[codeEnd])))
      ++codeEnd;
    const std::size_t length = codeEnd - codeStart;
    if (length < kShortestCode || length > kLongestCode || codeEnd >= text_.size()) return at;
    const std::string_view close = MarkAt(text_, codeEnd);
    if (close.empty() || !MarksPair(open, close)) return at;
    // A code of digits only is a number between two marks, not a 口令.
    const std::string_view code = text_.substr(codeStart, length);
    if (std::all_of(code.begin(), code.end(), [](char c) { return IsDigit(static_cast<unsigned char>(c)); })) return at;
    Material m;
    m.kind = MaterialKind::Password;
    const std::size_t end = codeEnd + close.size();
    // The span covers the lead digit and both marks, so that all of it is replaced together:
    // "8￥AbCd1234xyz￥" takes 1 + 3 + 11 + 3 = 18 bytes.
    m.span = {begin, end};
    m.text = std::string(text_.substr(begin, end - begin));
    m.code = std::string(code);
    m.lead = lead;
    m.open = std::string(open);
    m.close = std::string(close);
    found_.push_back(std::move(m));
    return end;
  }

  // Line by line: a share text names its 口令 twice, once inside its link
  // (tk=), so the link is the material and the 口令 goes with it; then each
  // material gets the title its line gives.
  void JoinShareTexts() {
    std::vector<Material> kept;
    kept.reserve(found_.size());
    for (std::size_t first = 0; first < found_.size();) {
      const Span line = LineAround(text_, found_[first].span);
      // found_ is in order of place, so the materials of one line are neighbours in [first, last).
      // The first one always begins before line.end, so each round moves on.
      std::size_t last = first;
      while (last < found_.size() && found_[last].span.begin < line.end) ++last;
      std::vector<Material> onLine;
      for (std::size_t k = first; k < last; ++k) {
        const Material& m = found_[k];
        if (m.kind == MaterialKind::Password) {
          // The whole line is searched, so the link may stand before or after its password. The
          // partner is an element of found_, whereas onLine holds copies.
          const auto partner = std::find_if(
              found_.begin() + static_cast<long>(first), found_.begin() + static_cast<long>(last),
              [&](const Material& other) { return other.kind == MaterialKind::Link && other.code == m.code; });
          if (partner != found_.begin() + static_cast<long>(last)) {
            partner->companions.push_back(m.span);
            continue;
          }
        }
        onLine.push_back(m);
      }
      // A companion found after its link was added to the link in found_.
      for (Material& m : onLine) {
        for (std::size_t k = first; k < last; ++k) {
          if (found_[k].span == m.span) m.companions = found_[k].companions;
        }
      }
      // Titles come last because TitleBeside blanks out the companions too, and these are complete
      // only now.
      for (Material& m : onLine) m.title = TitleBeside(text_, m, onLine);
      std::move(onLine.begin(), onLine.end(), std::back_inserter(kept));
      first = last;
    }
    found_ = std::move(kept);
  }

  // Only a view, so the caller's text must live until Run returns; the materials own copies of
  // their strings.
  std::string_view text_;
  std::vector<Material> found_;
};

}  // namespace

std::string_view MaterialKindName(MaterialKind kind) {
  switch (kind) {
    case MaterialKind::Link:
      return "link";
    case MaterialKind::Password:
      return "tpwd";
    case MaterialKind::ItemId:
      return "id";
  }
  // Reached only by a value outside the enum.
  return "link";
}

std::string ConversionText(std::string_view raw) {
  // UTF-8 is tested first because the bytes of Chinese text in UTF-8 can also form valid GBK pairs
  // and would then be turned into other characters.
  if (ValidUtf8(raw) || !IsValidGbk(raw)) return std::string(raw);
  return Utf8FromGbk(raw);
}

std::vector<Material> FindMaterials(std::string_view text) {
  return Finder(text).Run();
}

std::string_view IdSuffix(std::string_view id) {
  const std::size_t dash = id.rfind('-');
  return dash == std::string_view::npos ? id : id.substr(dash + 1);
}

bool SameItem(std::string_view a, std::string_view b) {
  const std::string_view x = IdSuffix(a);
  // Without the first test two empty ids, or two that end in '-', would count as the same item.
  return !x.empty() && x == IdSuffix(b);
}

bool IsItemId(std::string_view text) {
  if (text.size() >= 6 && text.size() <= 20 &&
      std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(static_cast<unsigned char>(c)); }))
    return true;
  const std::size_t dash = text.rfind('-');
  // The dashed form needs 4 characters or more on each side of its last dash and at most 80 in
  // all. "AbCd-1234" passes, "010-AbCd" does not.
  if (dash == std::string_view::npos || dash < 4 || text.size() - dash - 1 < 4 || text.size() > 80) return false;
  bool letter = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (i == dash) continue;
    if (!IsAlnum(c) && !(c == '-' && i < dash)) return false;
    if (!IsDigit(c) && c != '-') letter = true;
  }
  // Digits alone around the dash, as in "2024-0101", make a date or a number, not an id.
  return letter;
}

bool IsShortLinkHost(std::string_view host) {
  return std::find(kShortHosts.begin(), kShortHosts.end(), host) != kShortHosts.end();
}

bool IsItemPageHost(std::string_view host) {
  return std::find(kItemHosts.begin(), kItemHosts.end(), host) != kItemHosts.end();
}

std::string HostOfAddress(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const std::string lowerScheme = Lower(url.substr(0, scheme));
  if (lowerScheme != "http" && lowerScheme != "https") return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == '[') return {};  // an address literal is no host of the platform
  rest = rest.substr(0, std::min(rest.find(':'), rest.size()));
  return Lower(rest);
}

std::string QueryValue(std::string_view url, std::string_view name) {
  std::size_t query = url.find('?');
  if (query == std::string_view::npos) return {};
  std::string_view rest = url.substr(query + 1);
  rest = rest.substr(0, std::min(rest.find('#'), rest.size()));
  while (!rest.empty()) {
    const std::size_t amp = std::min(rest.find('&'), rest.size());
    const std::string_view pair = rest.substr(0, amp);
    // The name must begin the pair and be followed by '=', so a search for "id" passes over
    // "item_id=5" and "idx=5". Case matters, and the first match wins even when its value is
    // empty.
    if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 && pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    rest.remove_prefix(std::min(amp + 1, rest.size()));
  }
  return {};
}

std::string ItemIdOfAddress(std::string_view url) {
  std::string id = QueryValue(url, "id");
  if (IsItemId(id)) return id;
  if (HostOfAddress(url) == "a.m.taobao.com") {
    // A host was found, so "://" is there and the sum cannot start from npos. In "/i123456789.htm"
    // the digits are taken only because ".htm" follows them directly.
    const std::size_t i = url.find("/i", url.find("://") + 3);
    if (i != std::string_view::npos) {
      std::size_t end = i + 2;
      while (end < url.size() && IsDigit(static_cast<unsigned char>(url[end]))) ++end;
      const std::string_view number = url.substr(i + 2, end - i - 2);
      if (url.compare(end, 4, ".htm") == 0 && IsItemId(number)) return std::string(number);
    }
  }
  return {};
}

}  // namespace quellix::convert
