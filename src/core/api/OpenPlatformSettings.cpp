/*
 * Loads and saves the open platform's section of a profile and takes the app secret from a
 * separate file. Loading starts from the defaults of OpenPlatformSettings and replaces a choice
 * only when its text is a known name; saving writes the same five keys. The secret passes through
 * neither, so a caller gets it with ReadSecretFile, which leaves picking the line to
 * SecretOfFileText.
 */
#include "core/api/OpenPlatformSettings.h"

#include <fstream>

#include "core/api/ApiSearch.h"
#include "core/platform/Utf8Path.h"
#include "core/text/MessageLanguage.h"
#include "core/text/ProfileFile.h"
#include "core/text/Trim.h"

namespace quellix::api {
std::string_view RowSourceName(RowSource source) {
  return source == RowSource::Api ? "api" : "pages";
}

std::optional<RowSource> RowSourceFromName(std::string_view name) {
  if (name == "pages") return RowSource::Pages;
  if (name == "api") return RowSource::Api;
  return std::nullopt;
}

OpenPlatformSettings LoadOpenPlatformSettings(const ProfileFile& profile) {
  OpenPlatformSettings settings;
  const auto read = [&profile](std::string_view key) {
    return Trimmed(profile.ReadString(kOpenPlatformSection, key, ""));
  };
  if (const auto source = RowSourceFromName(read("source"))) settings.source = *source;
  if (const std::string method = read("method"); IsSearchMethod(method)) settings.method = method;
  if (const auto sign = SignMethodFromName(read("sign_method"))) settings.signMethod = *sign;
  // These two are taken unchecked: a missing key gives empty text here.
  settings.materialId = read("material_id");
  settings.appKey = read("app_key");
  return settings;
}

void SaveOpenPlatformSettings(ProfileFile& profile, const OpenPlatformSettings& settings) {
  profile.WriteString(kOpenPlatformSection, "source", RowSourceName(settings.source));
  profile.WriteString(kOpenPlatformSection, "method", settings.method);
  profile.WriteString(kOpenPlatformSection, "sign_method", SignMethodName(settings.signMethod));
  profile.WriteString(kOpenPlatformSection, "material_id", settings.materialId);
  profile.WriteString(kOpenPlatformSection, "app_key", settings.appKey);
}

bool ReadSecretFile(const std::string& path, std::string* secret, std::string* error) {
  std::ifstream in(platform::Utf8Path(path), std::ios::binary);
  if (!in) {
    *error = std::string(Wording("无法读取 App Secret 文件：", "cannot read the secret file ")) + path;
    return false;
  }
  // One byte above the limit is asked for, so a file of exactly the limit passes and a larger one
  // is noticed without being read whole.
  std::string content(kMaxSecretFileBytes + 1, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // A file shorter than the buffer puts the stream in its fail state, so the byte count decides,
  // not the stream.
  content.resize(static_cast<std::size_t>(in.gcount()));
  if (content.size() > kMaxSecretFileBytes) {
    *error = std::string(Wording("App Secret 文件太大，不像是 App Secret：",
                                 "the secret file is too large to hold an app secret: ")) +
             path;
    return false;
  }
  *secret = SecretOfFileText(content);
  if (secret->empty()) {
    *error =
        std::string(Wording("App Secret 文件的第一行是空的：", "the secret file holds no secret on its first line: ")) +
        path;
    return false;
  }
  return true;
}

std::string SecretOfFileText(std::string_view text) {
  // Without a line break find_first_of gives npos and the whole text is taken; "abc \r\nnote"
  // gives "abc".
  return Trimmed(text.substr(0, text.find_first_of("\r\n")));
}

}  // namespace quellix::api
