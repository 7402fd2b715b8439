#pragma once

// Literal text replacement over byte strings, as the templates use it.

#include <string>
#include <string_view>

namespace quellix {

// Replaces every occurrence of `what` in `subject` by `with`: left to right,
// non-overlapping, and text just inserted is not searched again. Bytes are
// compared exactly. An empty `what` leaves the subject as it is.
std::string ReplaceEvery(std::string_view subject, std::string_view what, std::string_view with);

// The same in place; returns the number of replacements.
std::size_t ReplaceEveryInPlace(std::string& subject, std::string_view what, std::string_view with);

// Every line break (CR LF, a lone CR, a lone LF) as CR LF.
std::string WithCrLf(std::string_view text);

}  // namespace quellix
