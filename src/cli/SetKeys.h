#pragma once

// The keys "--set KEY=VALUE" takes, each with what it means, for the help of
// the commands that take --set.

#include <string>

namespace quellix::cli {

// A block of text for the end of a command's help: the condition keys, the
// field keys and the network keys, one a line, in the user's language.
std::string SetKeysHelp();

}  // namespace quellix::cli
