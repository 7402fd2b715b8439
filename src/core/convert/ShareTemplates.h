#pragma once

// The user's own share-text templates: files NAME.txt (UTF-8) in the folder
// "share-templates" beside config.ini, which the user adds and edits with
// any text editor. They follow the two built-in templates in the list the
// tab offers.

#include <cstddef>
#include <string>
#include <vector>

#include "core/convert/ShareText.h"

namespace quellix::convert {

// A template file longer than this is left out.
inline constexpr std::size_t kLargestShareTemplate = std::size_t{64} * 1024;

// The folder of the user's templates for this config.ini (native path, UTF-8):
// "share-templates" in the same folder, without a trailing separator.
std::string ShareTemplateFolder(const std::string& configFile);

// The built-in templates, then one per regular file *.txt of the folder in
// the order of their names: the name without ".txt", the text with its
// byte-order mark and the CR of each CR LF removed (GBK is read too when the
// file is not valid UTF-8). A missing folder gives the built-in ones only;
// a file that cannot be read or is too large is left out and its name put
// in *skipped (may be null).
std::vector<ShareTemplate> LoadShareTemplates(const std::string& folder, std::vector<std::string>* skipped = nullptr);

}  // namespace quellix::convert
