#pragma once

// The one owner of libxml2 documents and strings in the core, and the one
// initialisation of the library. The header does not pull in libxml2's own
// headers, so public headers of the core can hold a DocPtr.

#include <memory>

struct _xmlDoc;  // NOLINT(bugprone-reserved-identifier): libxml2's own name
typedef struct _xmlDoc xmlDoc;
typedef unsigned char xmlChar;

namespace quellix::libxml {

struct DocFree {
  void operator()(xmlDoc* doc) const;
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct CharFree {
  void operator()(xmlChar* text) const;
};
using CharPtr = std::unique_ptr<xmlChar, CharFree>;

// Initialises the library once per process (safe to call from any thread);
// call before the first parse or document.
void EnsureInitialised();

}  // namespace quellix::libxml
