/*
 * Holds one host string per kind and fills it in layers: the constructor sets the defaults, Load
 * lays the profile's values over them, and the command-line functions override the result. Each
 * layer overwrites the one before, so Load has to run before TakeHostArguments or the file would
 * win over the options. A single table ties kinds, keys and defaults together.
 */
#include "core/settings/Hosts.h"

#include "core/text/ProfileFile.h"

namespace quellix {
namespace {

struct HostKindInfo {
  HostKind kind;
  std::string_view key;
  std::string_view defaultValue;
};

// Rows must stand in the order of the enum, because HostKindKey and DefaultFor index by its value:
// Image is 6 and so reads the seventh row.
constexpr HostKindInfo kKinds[kHostKindCount] = {
    {HostKind::Affiliate, "affiliate", "u.alimama.com"},
    {HostKind::Search, "search", "s8.taobao.com"},
    {HostKind::Rating, "rating", "rate.taobao.com"},
    {HostKind::Description, "description", "dsc.taobaocdn.com"},
    {HostKind::RankIcon, "rankicon", "pics.taobaocdn.com"},
    {HostKind::Asset, "asset", "assets.taobaocdn.com"},
    {HostKind::Image, "image", "img.alimama.cn"},
    {HostKind::ApiTool, "apitool", "api.taobao.com"},
    // No notice host unless the user sets one: the strip shows the page
    // that comes with the program.
    {HostKind::Notice, "notice", ""},
    {HostKind::Gateway, "gateway", "https://eco.taobao.com/router/rest"},
    {HostKind::ShortLink, "shortlink", ""},
};

// Versions up to 2.0 had a notice host of their own and wrote it into every
// config.ini; that value was never the user's choice and counts as unset.
constexpr std::string_view kFormerNoticeDefault = "www.quellix.org";

}  // namespace

std::string_view HostKindKey(HostKind kind) {
  return kKinds[static_cast<std::size_t>(kind)].key;
}

std::optional<HostKind> HostKindFromKey(std::string_view key) {
  for (const HostKindInfo& info : kKinds) {
    if (info.key == key) return info.kind;
  }
  return std::nullopt;
}

std::string_view Hosts::DefaultFor(HostKind kind) {
  return kKinds[static_cast<std::size_t>(kind)].defaultValue;
}

Hosts::Hosts() {
  for (const HostKindInfo& info : kKinds) Set(info.kind, std::string(info.defaultValue));
}

void Hosts::SetAll(const std::string& value) {
  for (std::string& v : values_) v = value;
  Set(HostKind::Gateway, "http://" + value + "/router/rest");
}

void Hosts::Load(const ProfileFile& profile) {
  for (const HostKindInfo& info : kKinds) {
    std::string value = profile.ReadString(kHostsSection, info.key, "");
    // Clearing the value makes the next test skip it, so the notice host held before Load stays.
    if (info.kind == HostKind::Notice && value == kFormerNoticeDefault) value.clear();
    if (!value.empty()) Set(info.kind, std::move(value));
  }
}

// Writes the values held at this moment, so defaults and command-line overrides reach the profile
// as well.
void Hosts::Save(ProfileFile& profile) const {
  for (const HostKindInfo& info : kKinds) profile.WriteString(kHostsSection, info.key, Get(info.kind));
}

// Overrides take effect one by one; when a later pair fails, the earlier ones stay in hosts.
bool ApplyHostOptions(const std::optional<std::string>& allHosts, const std::vector<std::string>& kindValues,
                      Hosts& hosts, std::string* error) {
  if (allHosts) {
    if (allHosts->empty()) {
      if (error) *error = "--all-hosts needs a value";
      return false;
    }
    hosts.SetAll(*allHosts);
  }
  for (const std::string& pair : kindValues) {
    // Only the first '=' separates, so a value may contain more of them. Without one, key is the
    // whole text and the check on eq rejects the pair.
    const std::size_t eq = pair.find('=');
    const std::string key = pair.substr(0, eq);
    const auto kind = HostKindFromKey(key);
    if (eq == std::string::npos || !kind || eq + 1 == pair.size()) {
      if (error) {
        *error =
            "--host wants KIND=VALUE with KIND one of affiliate, search, rating, description, rankicon, "
            "asset, image, apitool, notice, gateway; got \"" +
            pair + "\"";
      }
      return false;
    }
    hosts.Set(*kind, pair.substr(eq + 1));
  }
  return true;
}

bool TakeHostArguments(std::vector<std::string>& args, Hosts& hosts, std::string* error) {
  std::vector<std::string> rest;
  std::optional<std::string> all;
  std::vector<std::string> single;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Three outcomes: true when the value was taken, false when it is missing, nullopt when arg is
    // not this option.
    auto takeValue = [&](std::string_view option, std::string* value) -> std::optional<bool> {
      if (arg == option) {
        if (i + 1 >= args.size()) {
          if (error) *error = std::string(option) + " needs a value";
          return false;
        }
        *value = args[++i];
        return true;
      }
      // The size test keeps the index in range, and requiring '=' stops "--hostname=x" from
      // passing as "--host".
      if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 && arg[option.size()] == '=') {
        *value = arg.substr(option.size() + 1);
        return true;
      }
      return std::nullopt;
    };
    std::string value;
    if (auto taken = takeValue("--all-hosts", &value)) {
      if (!*taken) return false;
      all = value;
    } else if (auto takenHost = takeValue("--host", &value)) {
      if (!*takenHost) return false;
      single.push_back(value);
    } else {
      rest.push_back(arg);
    }
  }
  // Applied only after the whole scan, so "--host image=a --all-hosts b" still leaves the image
  // host at a. On failure args keeps its contents.
  if (!ApplyHostOptions(all, single, hosts, error)) return false;
  args = std::move(rest);
  return true;
}

}  // namespace quellix
