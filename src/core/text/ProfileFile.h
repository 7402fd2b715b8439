#pragma once

// A Windows-style profile file ("config.ini"): "[Section]" lines and
// "key=value" lines, GBK text, CR LF line ends. Section and key names match
// without regard to ASCII case, as on the platform the format comes from.
//
// Values come back byte for byte as they were written. A value that would
// otherwise lose leading or trailing blanks, or an enclosing pair of quotes,
// is written inside one extra pair of double quotes; reading removes one
// enclosing pair of quotes and the blanks around the value, so files written
// by other programs in the plain form read as expected. A value holding CR, LF
// or NUL is written escaped, as \e"text" with \\, \r, \n and \0 inside, so a
// value never breaks its line: a reader that does not know the form reads the
// escaped text as one plain value.
//
// Lines that are neither (comments, garbage) and unknown sections and keys are
// kept in place and written back unchanged.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix {

class ProfileFile {
 public:
  ProfileFile() = default;
  // The file to read and write; nothing is read yet.
  explicit ProfileFile(std::string path);

  // Reads the file named at construction. A missing or unreadable file gives
  // an empty profile (every read then gives its default) and returns false.
  bool Load();
  // Parses profile text (used by Load and by tests).
  void Parse(std::string_view text);
  // The whole file as it would be written.
  std::string Serialise() const;
  // Writes the file through a temporary file in the same folder and a rename,
  // so a crash never leaves a half-written file (a target that exists and is
  // not a regular file, such as a device, is written directly, never
  // replaced). On failure returns false and
  // sets *error to the file name and the system's reason; the old file is
  // left as it was.
  bool Save(std::string* error = nullptr) const;

  const std::string& Path() const { return path_; }

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  bool HasKey(std::string_view section, std::string_view key) const { return Find(section, key).has_value(); }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // A whole decimal number (optional sign, within 32 bits); other text gives the fallback.
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  // A whole number other than 0 is true; other text gives the fallback.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // The key names of a section in file order.
  std::vector<std::string> Keys(std::string_view section) const;

 private:
  struct Line {
    enum class Kind { Other, Section, Entry } kind = Kind::Other;
    std::string text;   // whole line for Other; the name for Section and Entry
    std::string value;  // stored (encoded) value for Entry
    std::string raw;    // the line as read, written back while the entry is unchanged
  };

  // Index of the section's header line, or npos.
  std::size_t FindSection(std::string_view section) const;
  // Index of the key's line inside the section starting at sectionLine, or npos.
  std::size_t FindEntry(std::size_t sectionLine, std::string_view key) const;

  std::string path_;
  std::vector<Line> lines_;
};

// Parses a whole decimal number in the signed 32-bit range; blanks around it
// are allowed. Returns nothing for any other text.
std::optional<int> ParseWholeNumber(std::string_view text);

}  // namespace quellix
