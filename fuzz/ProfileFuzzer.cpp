// The profile file reader: any text parses; writing what was read and reading
// it again changes nothing; a value written comes back byte for byte.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/text/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix;
  const std::string text = fuzz::AsText(data, size);

  ProfileFile profile;
  profile.Parse(text);
  const std::string once = profile.Serialise();
  for (const std::string& key : profile.Keys("Condition")) {
    (void)profile.ReadInteger("Condition", key, 7);
    (void)profile.ReadBool("Condition", key, false);
  }
  ProfileFile again;
  again.Parse(once);
  QUELLIX_FUZZ_CHECK(again.Serialise() == once);

  // The input as a value (a value line cannot hold a line break).
  if (text.find_first_of("\r\n") == std::string::npos) {
    profile.WriteString("SetSave", "Name1", text);
    ProfileFile reread;
    reread.Parse(profile.Serialise());
    QUELLIX_FUZZ_CHECK(reread.ReadString("SetSave", "Name1", "-") == text);
  }
  return 0;
}
