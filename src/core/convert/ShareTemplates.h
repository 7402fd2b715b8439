#pragma once

// The user's own share-text templates: files NAME.txt (UTF-8) in the folder
// "share-templates" beside config.ini, which the user adds and edits with
// any text editor. They follow the two built-in templates in the list the
// tab offers.

#include <cstddef>
#include <string>
#include <string_view>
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

// The position of the template of this name in `templates`, or
// templates.size() when none has it.
std::size_t FindShareTemplate(const std::vector<ShareTemplate>& templates, std::string_view name);

// Whether a name (UTF-8) can be a user template's file name: not empty, at
// most 64 bytes, valid UTF-8 without control characters, none of
// / \ : * ? " < > |, not beginning with a dot or ending with a space or a
// dot, and not the name of a built-in template.
bool IsShareTemplateName(std::string_view name);

// Writes NAME.txt (UTF-8, "\n" line ends) into the folder, creating it when
// needed; the file is replaced whole or not at all. False with *error (the
// file and the reason, UTF-8) when the name is not a template name or the
// file cannot be written.
bool SaveShareTemplate(const std::string& folder, const ShareTemplate& shareTemplate, std::string* error);

// Removes NAME.txt from the folder. False with *error when the name is not a
// template name or the file cannot be removed.
bool RemoveShareTemplate(const std::string& folder, std::string_view name, std::string* error);

}  // namespace quellix::convert
