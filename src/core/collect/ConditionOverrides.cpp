/*
 * Turns "--set" command-line arguments into checked writes to the in-memory profile.
 * TakeSetArguments walks the arguments, hands each KEY=VALUE text to ApplyConditionOverride and
 * keeps the rest. The key decides the route: network keys are looked up first and finish on their
 * own, then the condition and field-box lists decide whether the key is known and which section
 * receives it. Each check runs before the write, so a refused override leaves the profile as it
 * was and describes the problem in *error.
 */
#include "core/collect/ConditionOverrides.h"

#include <algorithm>

#include "core/collect/Conditions.h"
#include "core/fetch/NetworkSettings.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "core/text/ProfileFile.h"

namespace quellix {
namespace {

// A key whose value is an index into a list of count entries, so the highest value accepted is
// count - 1.
struct IndexKey {
  std::string_view key;
  int count;
};

constexpr IndexKey kIndexKeys[] = {
    {"m_cid", kCategoryCount},   {"m_sort", kSortOrderCount}, {"m_sc", kCreditLevelCount},
    {"m_ec", kCreditLevelCount}, {"m_loc", kLocationCount},   {"m_pagesize", kPageCountChoices},
};

bool IsTruthKey(std::string_view key) {
  if (key == "m_7days") return true;
  for (const ServiceFlag& flag : ServiceFlags()) {
    if (flag.name == key) return true;
  }
  return false;
}

bool Contains(const std::vector<std::string_view>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

bool IsConditionOrCollectionKey(std::string_view key) {
  return Contains(ConditionKeys(), key) || Contains(FieldChoiceKeys(), key);
}

bool ApplyConditionOverride(ProfileFile& profile, std::string_view keyValueUtf8, std::string* error) {
  // Splits at the first "=" only, so the value may contain more of them: "KEY=a=b" gives the value
  // "a=b".
  const std::size_t equals = keyValueUtf8.find('=');
  if (equals == std::string_view::npos) {
    *error = std::string(Wording("--set 的写法是 键=值，收到的是：", "--set needs KEY=VALUE, got: ")) +
             std::string(keyValueUtf8);
    return false;
  }
  const std::string_view key = keyValueUtf8.substr(0, equals);
  const std::string_view value = keyValueUtf8.substr(equals + 1);
  for (const NetworkKey& network : NetworkKeys()) {
    if (network.key != key) continue;
    const std::optional<int> n = ParseWholeNumber(value);
    if (!n || *n < network.low || *n > network.high) {
      *error = "--set " + std::string(key) + ": \"" + std::string(value) +
               std::string(Wording("\" 不是从 ", "\" is not a number from ")) + std::to_string(network.low) +
               std::string(Wording(" 到 ", " to ")) + std::to_string(network.high) +
               std::string(Wording(" 的整数", ""));
      return false;
    }
    // Writes the parsed number rather than the typed text, so the profile receives plain decimal
    // digits.
    profile.WriteString(kNetworkSection, key, std::to_string(*n));
    return true;
  }
  const bool inCondition = Contains(ConditionKeys(), key);
  const bool inCollection = Contains(FieldChoiceKeys(), key);
  if (!inCondition && !inCollection) {
    *error = std::string(Wording("--set：未知的键（应为 Condition、Collection 或 Network 节的键）：",
                                 "--set: unknown key (a key of section Condition, Collection or Network): ")) +
             std::string(key);
    return false;
  }
  for (const IndexKey& index : kIndexKeys) {
    if (index.key != key) continue;
    const std::optional<int> n = ParseWholeNumber(value);
    // With m_sort and its 9 entries, 8 is accepted while 9 and -1 are refused.
    if (!n || *n < 0 || *n >= index.count) {
      *error = "--set " + std::string(key) + ": \"" + std::string(value) +
               std::string(Wording("\" 不是 0 到 ", "\" is not an index from 0 to ")) +
               std::to_string(index.count - 1) + std::string(Wording(" 之间的序号", ""));
      return false;
    }
  }
  if (inCollection || IsTruthKey(key)) {
    if (!ParseWholeNumber(value)) {
      *error = "--set " + std::string(key) + ": \"" + std::string(value) +
               std::string(Wording("\" 不是 0 或 1", "\" is not 0 or 1"));
      return false;
    }
  }
  // Keys without a numeric check arrive here as free text. The conversion is needed because the
  // condition texts are GBK while the command line is UTF-8.
  profile.WriteString(inCondition ? kConditionSection : kCollectionSection, key, GbkFromUtf8(value));
  return true;
}

bool TakeSetArguments(std::vector<std::string>& args, ProfileFile& profile, std::string* error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string keyValue;
    if (arg == "--set") {
      if (i + 1 >= args.size()) {
        *error = Wording("--set 需要 键=值", "--set needs KEY=VALUE");
        return false;
      }
      // Takes the next argument whatever it looks like, and the advanced index keeps it out of
      // rest.
      keyValue = args[++i];
    } else if (arg.rfind("--set=", 0) == 0) {
      keyValue = arg.substr(6);
    } else {
      rest.push_back(arg);
      continue;
    }
    if (!ApplyConditionOverride(profile, keyValue, error)) return false;
  }
  // Replaced only after every override succeeded. On an early return args is still complete, but
  // overrides applied before the bad one stay in the profile.
  args = std::move(rest);
  return true;
}

}  // namespace quellix
