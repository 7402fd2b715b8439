#pragma once

// The oracle of the pages the exports write: what in a page, as a browser
// parses it (gumbo, the HTML5 parsing algorithm), could run script. Used by
// the export tests and the sanitiser's fuzz target.

#include <string>
#include <vector>

namespace quellix::testing {

// What in the page (GBK) could run script: script, frame and plug-in
// elements, foreign (SVG, MathML) elements, event attributes ("on..."), and
// addresses of other schemes than http(s) in href, src and action (an inline
// picture, img src="data:image/...", excepted). Empty for a safe page.
std::vector<std::string> ScriptRisks(const std::string& gbkHtml);

}  // namespace quellix::testing
