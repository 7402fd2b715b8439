#pragma once

// The folders the tests read from: the checkout, its test data and the build's
// program folder. They are set in one generated source, so that no test's
// compile line names a folder and a compiler cache can serve the tests of one
// checkout to another.

#include <string>

namespace quellix::testing {

std::string SourceDir();    // the checkout, e.g. for data/
std::string TestDataDir();  // tests/data
std::string BinDir();       // the built programs and their data folders

}  // namespace quellix::testing
