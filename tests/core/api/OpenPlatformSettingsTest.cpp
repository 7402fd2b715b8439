/*
 * Checks how the open platform settings are read and written, how host arguments reach the gateway
 * address, and how the secret is read from its own file. The secret stays apart from the settings
 * throughout: it is not written to the profile, and errors about its file don't quote the content.
 */
#include "core/api/OpenPlatformSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/settings/Hosts.h"
#include "core/text/ProfileFile.h"

namespace quellix::api {
namespace {

TEST(OpenPlatformSettings, DefaultsKnownValuesAndNoSecret) {
  ProfileFile empty;
  EXPECT_EQ(LoadOpenPlatformSettings(empty), OpenPlatformSettings{});
  EXPECT_EQ(OpenPlatformSettings{}.source, RowSource::Pages);

  ProfileFile profile;
  profile.Parse(
      "[OpenPlatform]\r\nsource=api\r\nmethod=taobao.tbk.dg.material.optional\r\nsign_method=hmac-sha256\r\n"
      "material_id=6708\r\napp_key= 12345678 \r\napp_secret=should-not-be-here\r\n");
  const OpenPlatformSettings read = LoadOpenPlatformSettings(profile);
  EXPECT_EQ(read.source, RowSource::Api);
  EXPECT_EQ(read.method, "taobao.tbk.dg.material.optional");
  EXPECT_EQ(read.signMethod, SignMethod::HmacSha256);
  EXPECT_EQ(read.materialId, "6708");
  EXPECT_EQ(read.appKey, "12345678");

  ProfileFile written;
  SaveOpenPlatformSettings(written, read);
  EXPECT_EQ(LoadOpenPlatformSettings(written), read);
  // ReadString gives back its last argument when the key is absent, so "none" means no secret was
  // written.
  EXPECT_EQ(written.ReadString(kOpenPlatformSection, "app_secret", "none"), "none");

  ProfileFile unknown;
  // Each value is one the program doesn't know, and each falls back to its default instead of
  // failing the load.
  unknown.Parse("[OpenPlatform]\r\nsource=web\r\nmethod=taobao.tbk.item.info.get\r\nsign_method=sha1\r\n");
  EXPECT_EQ(LoadOpenPlatformSettings(unknown), OpenPlatformSettings{});
}

TEST(OpenPlatformSettings, GatewayIsAWholeAddressHostKind) {
  Hosts hosts;
  EXPECT_EQ(hosts.Get(HostKind::Gateway), "https://eco.taobao.com/router/rest");
  std::vector<std::string> args = {"--all-hosts", "127.0.0.1:8765"};
  std::string error;
  ASSERT_TRUE(TakeHostArguments(args, hosts, &error)) << error;
  // A bare host and port becomes a whole http address with the router path for the gateway, while
  // the affiliate host stays as it was given.
  EXPECT_EQ(hosts.Get(HostKind::Gateway), "http://127.0.0.1:8765/router/rest");
  EXPECT_EQ(hosts.Get(HostKind::Affiliate), "127.0.0.1:8765");
  // The single --host wins over --all-hosts for its own kind.
  args = {"--all-hosts", "127.0.0.1:8765", "--host", "gateway=https://gw.api.taobao.com/router/rest"};
  ASSERT_TRUE(TakeHostArguments(args, hosts, &error)) << error;
  EXPECT_EQ(hosts.Get(HostKind::Gateway), "https://gw.api.taobao.com/router/rest");
}

TEST(OpenPlatformSettings, SecretFileGivesItsFirstLineAndNeverShowsIt) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("quellix-secret-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    std::string content;
    bool ok;
    const char* secret;
  };
  for (const Case& c :
       {Case{"plain", "abc123\n", true, "abc123"}, Case{"crlf", "  abc123 \r\nsecond\r\n", true, "abc123"},
        Case{"no_line_end", "abc123", true, "abc123"}, Case{"blank", "\n\nabc\n", false, ""},
        Case{"huge", std::string(5000, 'x'), false, ""}}) {
    const auto path = dir / c.name;
    std::ofstream(path, std::ios::binary) << c.content;
    std::string secret;
    std::string error;
    EXPECT_EQ(ReadSecretFile(path.string(), &secret, &error), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(secret, c.secret);
    } else {
      EXPECT_NE(error.find(path.string()), std::string::npos);
      // The blank case has "abc" in its third line, so this would catch an error that quotes the
      // file.
      EXPECT_EQ(error.find("abc"), std::string::npos);
    }
  }
  std::string secret;
  std::string error;
  EXPECT_FALSE(ReadSecretFile((dir / "missing").string(), &secret, &error));
  EXPECT_NE(error.find("无法读取"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quellix::api
