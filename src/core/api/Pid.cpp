#include "core/api/Pid.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "core/text/Trim.h"

#include <vector>

namespace quellix::api {
namespace {

constexpr std::size_t kMaxPartDigits = 20;

bool AllDigits(std::string_view part) {
  if (part.empty() || part.size() > kMaxPartDigits) return false;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<PidParts> ParsePid(std::string_view text, std::string* error) {
  text = TrimmedView(text);
  std::vector<std::string_view> parts;
  if (text.substr(0, 3) == "mm_") {
    std::string_view rest = text.substr(3);
    for (;;) {
      const std::size_t underscore = rest.find('_');
      parts.push_back(rest.substr(0, underscore));
      if (underscore == std::string_view::npos) break;
      rest.remove_prefix(underscore + 1);
    }
  }
  if (parts.size() == 3 && AllDigits(parts[0]) && AllDigits(parts[1]) && AllDigits(parts[2])) {
    return PidParts{std::string(parts[0]), std::string(parts[1]), std::string(parts[2])};
  }
  if (error) {
    *error =
        Gbk("PID 应为 mm_A_B_C 的形式：mm_ 后面是三段数字，A 是账号，B 是网站 ID，C 是推广位 ID，"
            "例如 mm_12345678_2345678_34567890；请从联盟后台的推广位列表里复制。",
            "A PID has the form mm_A_B_C: three numbers after mm_, A the account, B the site ID, C the ad zone ID, "
            "for example mm_12345678_2345678_34567890; copy it from the list of ad zones in the affiliate console.");
  }
  return std::nullopt;
}

}  // namespace quellix::api
