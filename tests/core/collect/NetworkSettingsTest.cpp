// Section "Network" of config.ini and its --set overrides.

#include "core/fetch/NetworkSettings.h"

#include <gtest/gtest.h>

#include "core/collect/ConditionOverrides.h"
#include "core/text/ProfileFile.h"

namespace quellix {
namespace {

TEST(NetworkSettingsTest, DefaultsAndValuesInRange) {
  // A profile without the section is valid input and yields the defaults.
  ProfileFile empty;
  const HttpFetcherOptions defaults = LoadNetworkOptions(empty);
  EXPECT_EQ(defaults.connections, 4);
  EXPECT_EQ(defaults.connectionsPerHost, 4);
  EXPECT_EQ(defaults.minInterval.count(), 0);
  EXPECT_EQ(defaults.pageTimeout, std::chrono::seconds(120));
  EXPECT_EQ(defaults.minBytesPerSecond, 100u);

  ProfileFile set;
  set.Parse(
      "[Network]\nconnections=1\nconnections_per_host=2\nmin_interval_ms=250\npage_timeout_s=30\n"
      "min_bytes_per_s=0\n");
  const HttpFetcherOptions options = LoadNetworkOptions(set);
  EXPECT_EQ(options.connections, 1);
  EXPECT_EQ(options.connectionsPerHost, 2);
  EXPECT_EQ(options.minInterval.count(), 250);
  EXPECT_EQ(options.pageTimeout, std::chrono::seconds(30));
  // Zero is a value of its own for this key and is kept, unlike connections=0 below.
  EXPECT_EQ(options.minBytesPerSecond, 0u);

  // Out of range or not a number: the default.
  ProfileFile bad;
  // Each key falls back by itself, and a value out of range is not moved to the nearest limit:
  // connections_per_host=99 gives the default 4, not the highest number allowed.
  bad.Parse("[Network]\nconnections=0\nconnections_per_host=99\nmin_interval_ms=-5\npage_timeout_s=soon\n");
  const HttpFetcherOptions fallback = LoadNetworkOptions(bad);
  EXPECT_EQ(fallback.connections, 4);
  EXPECT_EQ(fallback.connectionsPerHost, 4);
  EXPECT_EQ(fallback.minInterval.count(), 0);
  EXPECT_EQ(fallback.pageTimeout, std::chrono::seconds(120));
}

TEST(NetworkSettingsTest, RetryPauseOfAResultPage) {
  const struct {
    const char* text;
    long long pause;
  } cases[] = {
      {"", 1000},
      {"[Network]\nretry_pause_ms=0\n", 0},
      {"[Network]\nretry_pause_ms=250\n", 250},
      {"[Network]\nretry_pause_ms=60001\n", 1000},
      {"[Network]\nretry_pause_ms=soon\n", 1000},
  };
  for (const auto& c : cases) {
    ProfileFile profile;
    profile.Parse(c.text);
    EXPECT_EQ(LoadNetworkOptions(profile).retryPause.count(), c.pause) << c.text;
  }
}

// An override is stricter than the file: a bad value is refused with a message, where the loader
// would quietly use the default. The key is given without its section, and the override has to
// reach [Network] by itself.
TEST(NetworkSettingsTest, SetOverridesANetworkKey) {
  struct Case {
    const char* argument;
    bool ok;
    int connections;
  };
  // The accepted range is 1 to 16, tested at both ends and one step beyond each. A refused value
  // leaves the setting at its default of 4.
  const Case cases[] = {
      {"connections=1", true, 1},   {"connections=16", true, 16},  {"connections=0", false, 4},
      {"connections=17", false, 4}, {"connections=two", false, 4}, {"connections=", false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ProfileFile profile;
    std::string error;
    EXPECT_EQ(ApplyConditionOverride(profile, c.argument, &error), c.ok);
    // The message is filled exactly when the call fails, so callers can show it without further
    // checks.
    EXPECT_EQ(error.empty(), c.ok) << error;
    EXPECT_EQ(LoadNetworkOptions(profile).connections, c.connections);
  }
  ProfileFile profile;
  // Both spellings are covered: "--set" with the pair as the next argument, and "--set=" with the
  // pair attached. The arguments used up are removed from the vector in place, so four entries
  // shrink to "rest".
  std::vector<std::string> args = {"--set", "page_timeout_s=5", "--set=min_interval_ms=40", "rest"};
  std::string error;
  ASSERT_TRUE(TakeSetArguments(args, profile, &error)) << error;
  EXPECT_EQ(args, std::vector<std::string>{"rest"});
  EXPECT_EQ(LoadNetworkOptions(profile).pageTimeout, std::chrono::seconds(5));
  EXPECT_EQ(LoadNetworkOptions(profile).minInterval.count(), 40);
}

}  // namespace
}  // namespace quellix
