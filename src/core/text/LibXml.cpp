/*
 * Frees libxml2 documents and strings for the smart pointers and sets the library up.
 */
#include "core/text/LibXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <mutex>

#include "core/platform/XmlEncodings.h"

namespace quellix::libxml {

void DocFree::operator()(xmlDoc* doc) const {
  xmlFreeDoc(doc);
}

void CharFree::operator()(xmlChar* text) const {
  xmlFree(text);
}

void EnsureInitialised() {
  static std::once_flag once;
  // Concurrent callers wait here until the first one has also registered the encodings.
  std::call_once(once, [] {
    xmlInitParser();
    platform::RegisterXmlEncodings();
  });
}

}  // namespace quellix::libxml
