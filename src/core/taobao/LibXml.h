#pragma once

// Owners for libxml2 handles used by the Taobao run (internal to the core).

#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <memory>

namespace quellix::libxml {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct CharFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
using CharPtr = std::unique_ptr<xmlChar, CharFree>;

// Initialises the library once per process (safe to call from any thread).
void EnsureInitialised();

}  // namespace quellix::libxml
