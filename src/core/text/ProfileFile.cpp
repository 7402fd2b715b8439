/*
 * Keeps a profile file as a list of lines in file order, so that reading, changing and writing it
 * back disturbs only the entries that were set. Parse classifies each line and leaves an entry's
 * value in its stored form; Find decodes it on the way out, and WriteString encodes it on the way
 * in. Every typed read and write goes through these two. An entry also carries the line as read,
 * which Serialise prefers until WriteString clears it. Changes live in memory until Save is
 * called, and Load or Parse throws away whatever was there before.
 */
#include "core/text/ProfileFile.h"

#include <fstream>
#include <limits>
#include <sstream>

#include "core/platform/Utf8Path.h"
#include "core/text/SafeFile.h"
#include "core/text/Trim.h"

namespace quellix {
namespace {

// Equal to std::string_view::npos, so one name serves both for failed text searches and for line
// indexes that were not found.
constexpr std::size_t npos = static_cast<std::size_t>(-1);

// A profile file's blanks are spaces and tabs.
constexpr TrimSet kBlanks = TrimSet::SpaceAndTab;

// Does not depend on the locale, unlike std::toupper; bytes from 0x80 up pass through unchanged.
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The lengths must agree before the loop, which indexes both names with one counter.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// A value holding a line break or a NUL byte is written in an escaped form,
// kEscapedOpen + text + '"', where backslash, CR, LF and NUL are written as
// \\, \r, \n and \0. No line of the file ever breaks inside a value, so a
// reader that knows nothing of the form sees one line and takes the text
// literally. A value that itself has the escaped form's shape is escaped too,
// so that every value reads back exactly.
constexpr std::string_view kEscapedOpen = "\\e\"";

bool NeedsEscaping(std::string_view value) {
  // The length 3 is given because the set contains a NUL, at which a plain literal would end.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return true;
  // The same shape test as in UnescapeValue. Without it a plain value such as \e"a" would be
  // stored as it is and come back as a.
  return value.size() > kEscapedOpen.size() && value.substr(0, kEscapedOpen.size()) == kEscapedOpen &&
         value.back() == '"';
}

// A double quote inside the text is not escaped, since the reader takes the last character of the
// value as the closing one. Backslash must be doubled: otherwise a backslash followed by the
// letter n in the text would read back as a line feed.
std::string EscapeValue(std::string_view value) {
  std::string out(kEscapedOpen);
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

// The text of an escaped value, or nothing when `stored` is not one (a
// backslash followed by anything but the four escapes).
std::optional<std::string> UnescapeValue(std::string_view stored) {
  // The size test comes first so that the opening's own quote is not taken for the closing one:
  // \e" alone is not an escaped value, while \e"" is an escaped empty text.
  if (stored.size() <= kEscapedOpen.size() || stored.substr(0, kEscapedOpen.size()) != kEscapedOpen ||
      stored.back() != '"') {
    return std::nullopt;
  }
  const std::string_view body = stored.substr(kEscapedOpen.size(), stored.size() - kEscapedOpen.size() - 1);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out += body[i];
      continue;
    }
    // Steps on to the character after the backslash. A body ending in a single backslash is no
    // valid escape, so the whole value is then read as plain text.
    if (++i == body.size()) return std::nullopt;
    switch (body[i]) {
      case '\\':
        out += '\\';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case '0':
        out += '\0';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// The value as read: an escaped value unescaped; otherwise blanks around it
// and one enclosing pair of quotes removed.
std::string DecodeValue(std::string_view stored) {
  // Blanks go before the quotes, so those inside the quotes survive: a stored value of  " x "
  // gives x with one blank on each side.
  std::string_view v = TrimmedView(stored, kBlanks);
  if (auto unescaped = UnescapeValue(v)) return *unescaped;
  // At least two characters are needed, or a lone quote would count as both ends of a pair. The
  // two quotes must be of the same kind.
  if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

// The value as written: escaped when it holds a line break or NUL, quoted
// only when reading would otherwise change it.
std::string EncodeValue(std::string_view value) {
  if (NeedsEscaping(value)) return EscapeValue(value);
  // Trying the decoder decides whether quotes are needed, so the two functions cannot drift apart.
  // The value "a" with its quotes would decode to a, so it is stored as ""a"", from which reading
  // removes only the outer pair.
  if (DecodeValue(value) == value) {
    return std::string(value);
  }
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  out.append(value);
  out += '"';
  return out;
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {}

bool ProfileFile::Load() {
  // Cleared before opening, so a failed load does not leave the lines of an earlier one.
  lines_.clear();
  // Binary mode hands the bytes over as they are; Parse deals with both CR LF and bare LF ends.
  std::ifstream in(platform::Utf8Path(path_), std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  Parse(buffer.str());
  return true;
}

void ProfileFile::Parse(std::string_view text) {
  lines_.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string_view raw = text.substr(pos, end == npos ? npos : end - pos);
    // At the last line without a line feed this moves to the end of the text and ends the loop. A
    // final line feed does not produce an extra empty line.
    pos = end == npos ? text.size() : end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    Line line;
    const std::string_view trimmed = TrimmedView(raw, kBlanks);
    // Tested before the entry form, so a line such as [a=b] is a section header and not a key.
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.find(']') != npos) {
      line.kind = Line::Kind::Section;
      line.text = std::string(TrimmedView(trimmed.substr(1, trimmed.find(']') - 1), kBlanks));
    } else if (const std::size_t eq = raw.find('=');
               eq != npos && !TrimmedView(raw.substr(0, eq), kBlanks).empty() && trimmed.front() != ';') {
      // Only the first '=' divides the line: a=b=c is key a with value b=c. A line with nothing
      // before the '=', or one starting with ';', falls through to Other.
      line.kind = Line::Kind::Entry;
      line.text = std::string(TrimmedView(raw.substr(0, eq), kBlanks));
      line.value = std::string(raw.substr(eq + 1));
      line.raw = std::string(raw);
    } else {
      line.text = std::string(raw);
    }
    lines_.push_back(std::move(line));
  }
}

std::string ProfileFile::Serialise() const {
  std::string out;
  for (const Line& line : lines_) {
    switch (line.kind) {
      case Line::Kind::Section:
        out += '[';
        out += line.text;
        out += ']';
        break;
      case Line::Kind::Entry:
        // A parsed entry's raw line holds at least its '=', so an empty one means the entry was
        // set by WriteString and must be built from its parts.
        if (!line.raw.empty()) {
          out += line.raw;
        } else {
          out += line.text;
          out += '=';
          out += line.value;
        }
        break;
      case Line::Kind::Other:
        out += line.text;
        break;
    }
    // Each line gets CR LF, so a file read with bare LF ends changes to CR LF when saved, and a
    // last line without an end gains one.
    out += "\r\n";
  }
  return out;
}

bool ProfileFile::Save(std::string* error) const {
  return WriteFileSafely(path_, Serialise(), error);
}

std::size_t ProfileFile::FindSection(std::string_view section) const {
  // The first match wins. When a section name occurs twice, reads and writes both use the first
  // one.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::Kind::Section && SameName(lines_[i].text, section)) return i;
  }
  return npos;
}

std::size_t ProfileFile::FindEntry(std::size_t sectionLine, std::string_view key) const {
  for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
    // Stopping at the next header keeps a key of the same name in a later section from being
    // found.
    if (lines_[i].kind == Line::Kind::Section) break;
    if (lines_[i].kind == Line::Kind::Entry && SameName(lines_[i].text, key)) return i;
  }
  return npos;
}

std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key) const {
  const std::size_t s = FindSection(section);
  if (s == npos) return std::nullopt;
  const std::size_t e = FindEntry(s, key);
  if (e == npos) return std::nullopt;
  return DecodeValue(lines_[e].value);
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  if (auto value = Find(section, key)) return *value;
  return std::string(fallback);
}

int ProfileFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  if (auto value = Find(section, key)) {
    // A value that is present but not a number drops to the fallback, just like a missing key.
    if (auto number = ParseWholeNumber(*value)) return *number;
  }
  return fallback;
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  // The fallback travels as 1 or 0, so a text such as "true", which is not a number, returns it
  // unchanged.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::size_t s = FindSection(section);
  if (s == npos) {
    Line header;
    header.kind = Line::Kind::Section;
    header.text = std::string(section);
    lines_.push_back(std::move(header));
    s = lines_.size() - 1;
  }
  const std::size_t e = FindEntry(s, key);
  if (e != npos) {
    // The key keeps the spelling it has in the file. Clearing raw is what makes Serialise write
    // the new value; with raw left in place the old line would be written.
    lines_[e].value = EncodeValue(value);
    lines_[e].raw.clear();
    return;
  }
  // Append after the last entry of the section (before trailing blank lines).
  std::size_t insertAt = s + 1;
  // With the header at index 4, an entry at 5, a comment at 6, a blank line at 7 and the next
  // header at 8, insertAt ends as 7: the new entry follows the comment, and the blank line still
  // separates the sections.
  for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != Line::Kind::Section; ++i) {
    if (lines_[i].kind == Line::Kind::Entry || !TrimmedView(lines_[i].text, kBlanks).empty()) insertAt = i + 1;
  }
  Line entry;
  entry.kind = Line::Kind::Entry;
  entry.text = std::string(key);
  entry.value = EncodeValue(value);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> ProfileFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  const std::size_t s = FindSection(section);
  if (s == npos) return keys;
  for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != Line::Kind::Section; ++i) {
    // Names come as spelt in the file, and a key that occurs twice is listed twice.
    if (lines_[i].kind == Line::Kind::Entry) keys.push_back(lines_[i].text);
  }
  return keys;
}

std::optional<int> ParseWholeNumber(std::string_view text) {
  text = TrimmedView(text, kBlanks);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after every digit, so a long row of digits cannot overflow value. The limit is one
    // above the largest int because the sign is applied later: -2147483648 must get through here,
    // while 2147483648 is refused by the range check below.
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace quellix
