#pragma once

// Host names of the pages the program reads, one setting per kind, kept in
// section "Hosts" of config.ini. A value may carry a port ("127.0.0.1:8765").
// Both programs accept "--host KIND=VALUE" and "--all-hosts VALUE" to override
// them for one run without touching the file.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix {

class ProfileFile;

// Gateway is the open platform's gateway and, unlike the others, holds a whole
// address ("https://eco.taobao.com/router/rest").
// ShortLink is where short links are fetched for a conversion; empty: each
// link's own host.
enum class HostKind {
  Affiliate,
  Search,
  Rating,
  Description,
  RankIcon,
  Asset,
  Image,
  ApiTool,
  Notice,
  Gateway,
  ShortLink
};
inline constexpr int kHostKindCount = 11;

// "affiliate", "search", ... the key in config.ini and on the command line.
std::string_view HostKindKey(HostKind kind);
std::optional<HostKind> HostKindFromKey(std::string_view key);

class Hosts {
 public:
  Hosts();  // the defaults of the real platform; no notice host

  const std::string& Get(HostKind kind) const { return values_[static_cast<std::size_t>(kind)]; }
  void Set(HostKind kind, std::string value) { values_[static_cast<std::size_t>(kind)] = std::move(value); }
  // Every host kind gets value; the gateway gets "http://" + value + "/router/rest".
  void SetAll(const std::string& value);

  static std::string_view DefaultFor(HostKind kind);

  // Reads section "Hosts"; missing or empty keys keep their current value.
  // The notice host written by versions up to 2.0 as their default is
  // taken as unset.
  void Load(const ProfileFile& profile);
  // Writes every key into section "Hosts".
  void Save(ProfileFile& profile) const;

 private:
  std::array<std::string, kHostKindCount> values_;
};

inline constexpr std::string_view kHostsSection = "Hosts";

// Applies the host overrides of a command line: allHosts (the value of
// "--all-hosts", when given) to every kind first, then each "KIND=VALUE" of
// "--host" in order. Returns false with *error set on an empty --all-hosts
// value, an unknown kind or a missing value.
bool ApplyHostOptions(const std::optional<std::string>& allHosts, const std::vector<std::string>& kindValues,
                      Hosts& hosts, std::string* error);

// Takes "--host KIND=VALUE", "--host=KIND=VALUE", "--all-hosts VALUE" and
// "--all-hosts=VALUE" out of args (in order: --all-hosts first, then each
// --host) and applies them to hosts. The other arguments stay in args in their
// order, and applies them with ApplyHostOptions. Returns false with *error
// set on an unknown kind or a missing value.
bool TakeHostArguments(std::vector<std::string>& args, Hosts& hosts, std::string* error);

}  // namespace quellix
