/*
 * Loads the user's share formats and finds the one an option asks for. The list from
 * LoadShareFormats is handed to the other two functions, which answer with a position in it, so
 * that list must stay unchanged while the position is in use.
 */
#include "cli/ShareFormats.h"

#include <cstdio>

#include "cli/Translate.h"
#include "core/convert/ShareTemplates.h"

namespace quellix::cli {

// A format that cannot be used costs a warning, not the run.
std::vector<convert::ShareTemplate> LoadShareFormats(const CliContext& context) {
  std::vector<std::string> skipped;
  std::vector<convert::ShareTemplate> formats =
      convert::LoadShareTemplates(convert::ShareTemplateFolder(context.profile.Path()), &skipped);
  for (const std::string& name : skipped) {
    std::fprintf(stderr, "quellix-cli: %s\n",
                 Filled(Tr("The share format {1} cannot be read or is too large and is left out."), {name}).c_str());
  }
  return formats;
}

// An empty name picks the first format. With no formats at all, position 0 is already out of range
// and ends in the error too.
bool ChooseShareFormat(const std::vector<convert::ShareTemplate>& formats, const std::string& name,
                       std::size_t* position, std::string* error) {
  *position = name.empty() ? 0 : convert::FindShareTemplate(formats, name);
  if (*position < formats.size()) return true;
  std::string names;
  for (const convert::ShareTemplate& format : formats) names += (names.empty() ? "" : ", ") + format.name;
  *error = Filled(Tr("There is no share format named \"{1}\"; the share formats are: {2}."), {name, names});
  return false;
}

bool ParseShareTarget(const std::vector<convert::ShareTemplate>& formats, std::string target, std::string* file,
                      std::size_t* position, std::string* error) {
  const std::size_t colon = target.rfind(':');
  std::string name;
  *file = target;
  // "out.txt:short" splits into file and format. A colon at index 0 or 1 does not split, which
  // keeps "C:out.txt" whole, nor does one with a slash or backslash after it, as in
  // "dir:a/out.txt".
  if (colon != std::string::npos && colon > 1 && target.find_first_of("/\\", colon) == std::string::npos) {
    *file = target.substr(0, colon);
    name = target.substr(colon + 1);
    if (name.empty()) {
      *error = Tr("--export share:FILE:FORMAT wants the name of a share format after the last colon.");
      return false;
    }
  }
  return ChooseShareFormat(formats, name, position, error);
}

}  // namespace quellix::cli
