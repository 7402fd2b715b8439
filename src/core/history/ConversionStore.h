#pragma once

// What the link conversion keeps in the history file, in tables of its own:
// the app keys the platform refused the conversion method to (for a day,
// so that the search route is taken at once and the refusal told once), and
// the conversions made (input, result, time). A file that cannot be opened
// or written never stops a conversion: the store then remembers nothing and
// says so through Fault().

#include <memory>
#include <optional>
#include <string>

namespace quellix {

class ConversionStore {
 public:
  // A refusal is remembered this long.
  static constexpr long long kRefusalSeconds = 24LL * 3600;

  explicit ConversionStore(const std::string& path);
  ~ConversionStore();
  ConversionStore(const ConversionStore&) = delete;
  ConversionStore& operator=(const ConversionStore&) = delete;

  static long long NowSeconds();

  // Whether the conversion method was refused to this app key in the last day.
  bool ConversionRefused(const std::string& appKey, long long now);
  void RememberRefusal(const std::string& appKey, long long now);

  // Keeps one conversion: the material as found and its result (text of the
  // caller's choosing, such as a JSON object).
  void Keep(const std::string& material, const std::string& result, long long now);
  // The newest result kept for the material no earlier than `since`.
  std::optional<std::string> Kept(const std::string& material, long long since);

  bool Fault() const { return fault_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool fault_ = false;
};

}  // namespace quellix
