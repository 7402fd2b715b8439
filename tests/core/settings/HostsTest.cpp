#include "core/settings/Hosts.h"

#include <gtest/gtest.h>

#include "core/text/ProfileFile.h"

namespace quellix {
namespace {

TEST(Hosts, CommandLineOverridesTakeTheirArgumentsOut) {
  Hosts hosts;
  std::vector<std::string> args = {"--host", "rating=r.example:81",   "collect", "--all-hosts=127.0.0.1:8765", "--out",
                                   "x",      "--host=image=img.local"};
  std::string error;
  ASSERT_TRUE(TakeHostArguments(args, hosts, &error)) << error;
  EXPECT_EQ(args, (std::vector<std::string>{"collect", "--out", "x"}));
  EXPECT_EQ(hosts.Get(HostKind::Affiliate), "127.0.0.1:8765");
  EXPECT_EQ(hosts.Get(HostKind::Notice), "127.0.0.1:8765");
  EXPECT_EQ(hosts.Get(HostKind::Rating), "r.example:81");  // --host wins over --all-hosts
  EXPECT_EQ(hosts.Get(HostKind::Image), "img.local");
}

TEST(Hosts, BadOverridesAreRefused) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--host", "nosuch=x"}, {"--host", "rating"}, {"--host", "rating="}, {"--host"}, {"--all-hosts"}}) {
    Hosts hosts;
    std::string error;
    EXPECT_FALSE(TakeHostArguments(args, hosts, &error)) << args.back();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(hosts.Get(HostKind::Rating), Hosts::DefaultFor(HostKind::Rating));
  }
}

TEST(Hosts, SectionRoundTripAndDefaults) {
  ProfileFile profile;
  profile.Parse("[Hosts]\r\naffiliate=127.0.0.1:9\r\nsearch=\r\n");
  Hosts hosts;
  hosts.Load(profile);
  EXPECT_EQ(hosts.Get(HostKind::Affiliate), "127.0.0.1:9");
  EXPECT_EQ(hosts.Get(HostKind::Search), Hosts::DefaultFor(HostKind::Search));  // empty keeps the default

  ProfileFile out;
  hosts.Save(out);
  Hosts again;
  again.Load(out);
  for (int k = 0; k < kHostKindCount; ++k) {
    const auto kind = static_cast<HostKind>(k);
    EXPECT_EQ(again.Get(kind), hosts.Get(kind));
    EXPECT_EQ(HostKindFromKey(HostKindKey(kind)), kind);
  }
}

// The program reaches no notice host of its own: the strip shows the bundled
// page until the user names a host. The host that 2.0 wrote into every
// config.ini as its default counts as unset.
TEST(Hosts, NoticeHostIsOnlyTheUsersChoice) {
  EXPECT_EQ(Hosts().Get(HostKind::Notice), "");
  EXPECT_EQ(Hosts::DefaultFor(HostKind::Notice), "");
  const struct {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"www.quellix.org", ""},
      {"notice.example", "notice.example"},
      {"127.0.0.1:8765", "127.0.0.1:8765"},
      {"www.quellix.org:8080", "www.quellix.org:8080"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ProfileFile profile;
    profile.Parse(std::string("[Hosts]\r\nnotice=") + c.stored + "\r\nimage=www.quellix.org\r\n");
    Hosts hosts;
    hosts.Load(profile);
    EXPECT_EQ(hosts.Get(HostKind::Notice), c.expected);
    EXPECT_EQ(hosts.Get(HostKind::Image), "www.quellix.org");  // only the notice host had that default
  }
}

}  // namespace
}  // namespace quellix
