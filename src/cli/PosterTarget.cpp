/*
 * Turns the DIR[:LAYOUT] text of a poster option into a filled PosterTarget. The text is split
 * first, then the layout is loaded, and the file type, network and picture settings are added from
 * the profile. A step that fails sets *error and returns false at once, leaving the target partly
 * filled, so it may be used only after true.
 */
#include <algorithm>

#include "cli/PosterExport.h"
#include "cli/Translate.h"
#include "core/fetch/NetworkSettings.h"
#include "core/text/Gbk.h"

namespace quellix::cli {

bool ParsePosterTarget(const std::string& typed, const ProfileFile& profile, const CliContext& context,
                       PosterTarget* target, std::string* error) {
  target->folder = typed;
  std::string layout = "tall";
  // With a layout named tall, "out:v2:tall" gives the folder "out:v2"; "out:" matches no layout
  // and stays a folder name, colon included.
  if (const std::size_t colon = typed.rfind(':'); colon != std::string::npos) {
    const std::string named = typed.substr(colon + 1);
    const std::vector<std::string> names = poster::LayoutNames(context.paths.dataDir, context.paths.configFile);
    if (!named.empty() && std::find(names.begin(), names.end(), named) != names.end()) {
      layout = named;
      target->folder = typed.substr(0, colon);
    }
  }
  // Reached by an empty text, or by one such as ":tall" that is nothing but a layout.
  if (target->folder.empty()) {
    *error = Filled(Tr("A folder for the posters is missing before the layout: {1}"), {typed});
    return false;
  }
  poster::LayoutError layoutError;
  auto loaded = poster::LoadLayout(layout, context.paths.dataDir, context.paths.configFile, &layoutError);
  if (!loaded) {
    const std::string why = Utf8FromGbk(layoutError.message);
    *error = layoutError.line > 0 ? Filled(Tr("The poster layout {1} cannot be used, line {2}: {3}"),
                                           {layout, std::to_string(layoutError.line), why})
                                  : Filled(Tr("The poster layout {1} cannot be used: {2}"), {layout, why});
    return false;
  }
  target->layout = std::move(*loaded);
  std::string type = profile.ReadString("Poster", "FileType", "png");
  // Lowers ASCII letters only, independent of the locale: "JPEG" is accepted, while "jpg" is still
  // refused below.
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  if (type != "png" && type != "jpeg") {
    *error = Filled(Tr("[Poster] FileType wants png or jpeg, got \"{1}\"."), {type});
    return false;
  }
  target->jpeg = type == "jpeg";
  target->network = LoadNetworkOptions(profile);
  target->network.maxRedirects = 0;  // pictures follow redirects only onto the picture hosts
  target->pictures = poster::LoadPictureSettings(profile, context.hosts, context.paths.configFile);
  return true;
}

}  // namespace quellix::cli
