// Windows: the desktop program keeps the app secret as a generic credential
// of the Credential Manager; with no secret file and no QUELLIX_APP_SECRET
// quellix-cli reads it from there. The credential is the machine's, seen by
// every program of the same user: this program runs alone (SERIAL).

#include <gtest/gtest.h>
#include <wincred.h>

#include <fstream>
#include <string>

#include "CliRunner.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

using samplesite::SampleSite;
using testing::CliOutcome;
using testing::ScratchFolder;

TEST(CredentialManagerTest, WithoutASecretNamedTheStoredCredentialIsUsed) {
  ScratchFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  SampleSite site;
  ASSERT_TRUE(site.Start(0));
  testing::ShareTemplates(dir.Path());
  std::ofstream(dir / "config.ini", std::ios::binary) << "[OpenPlatform]\r\napp_key=12345678\r\n";
  ::unsetenv("QUELLIX_APP_SECRET");
  auto collect = [&](const std::string& file) {
    return testing::RunCli(dir.Path(), {"--all-hosts", site.HostPort(), "collect", "--set", "m_pid=mm_1_2_3",
                                        "--source", "api", "--export", "csv:" + (dir / file)});
  };

  const CliOutcome none = collect("none.csv");
  EXPECT_EQ(none.status, 2) << none.err;
  EXPECT_TRUE(site.RequestLog().empty());

  const std::wstring target = L"quellix/open-platform-app-secret";
  std::string secret = samplesite::kDemoAppSecret;
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = const_cast<wchar_t*>(target.c_str());
  credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
  credential.CredentialBlob = reinterpret_cast<BYTE*>(secret.data());
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  ASSERT_TRUE(CredWriteW(&credential, 0)) << GetLastError();
  const CliOutcome stored = collect("stored.csv");
  CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0);
  ASSERT_EQ(stored.status, 0) << stored.err;
  const std::string csv = testing::ReadAll(dir / "stored.csv");
  EXPECT_EQ(testing::CountOf(csv, "\r\n"), 41);
  EXPECT_FALSE(site.RequestLog().empty());
  for (const std::string& text : {stored.out, stored.err, csv})
    EXPECT_EQ(text.find(samplesite::kDemoAppSecret), std::string::npos);
}

}  // namespace
}  // namespace quellix
