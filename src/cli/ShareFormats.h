#pragma once

// The share formats quellix-cli writes with: the built-in ones and the
// user's files in "share-templates" beside the profile, the same list the
// desktop program offers.

#include <cstddef>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "core/convert/ShareText.h"

namespace quellix::cli {

std::vector<convert::ShareTemplate> LoadShareFormats(const CliContext& context);

// The position of the format named `name` (UTF-8; empty: the first one).
// False with *error naming every format when there is none of that name.
bool ChooseShareFormat(const std::vector<convert::ShareTemplate>& formats, const std::string& name,
                       std::size_t* position, std::string* error);

// The FILE[:FORMAT] of "--export share:FILE[:FORMAT]": what follows the last
// ':' is the format's name when it holds no path separator and something
// stands before it ("out.txt:QQ群"); else the whole text is the file.
// `target` is taken by value: `file` may be the string it came from.
bool ParseShareTarget(const std::vector<convert::ShareTemplate>& formats, std::string target, std::string* file,
                      std::size_t* position, std::string* error);

}  // namespace quellix::cli
