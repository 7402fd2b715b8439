#include "support/ScriptRisks.h"

#include <gumbo.h>

#include "core/text/Gbk.h"

namespace quellix::testing {
namespace {

// The scheme of an address ("javascript" of "javascript:x"), empty for a
// relative address.
std::string SchemeOf(const std::string& address) {
  std::size_t i = 0;
  while (i < address.size() && static_cast<unsigned char>(address[i]) <= ' ') ++i;
  const std::size_t start = i;
  while (i < address.size() && ((address[i] >= 'a' && address[i] <= 'z') || (address[i] >= 'A' && address[i] <= 'Z')))
    ++i;
  if (i == start || i >= address.size() || address[i] != ':') return {};
  return address.substr(start, i - start);
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// What in a parsed page could run script: script, frame, plug-in and foreign
// (SVG, MathML) elements, event attributes, addresses of other schemes than http(s).
void CollectScriptRisks(const GumboNode* node, std::vector<std::string>* risks) {
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) return;
  const GumboVector* children = nullptr;
  if (node->type == GUMBO_NODE_DOCUMENT) {
    children = &node->v.document.children;
  } else {
    const GumboElement& e = node->v.element;
    const GumboTag tag = e.tag;
    if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_OBJECT || tag == GUMBO_TAG_EMBED ||
        e.tag_namespace != GUMBO_NAMESPACE_HTML) {
      risks->push_back(std::string("element ") + gumbo_normalized_tagname(tag));
    }
    for (unsigned i = 0; i < e.attributes.length; ++i) {
      const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
      const std::string name = a->name;
      const std::string value = Lower(a->value);
      if (name.rfind("on", 0) == 0) risks->push_back("attribute " + name);
      const std::string scheme = SchemeOf(value);
      // A picture given inline (the shipped codes' buttons) is shown, never run.
      const bool inlinePicture = tag == GUMBO_TAG_IMG && name == "src" && value.rfind("data:image/", 0) == 0;
      if ((name == "href" || name == "src" || name == "action") && !scheme.empty() && scheme != "http" &&
          scheme != "https" && !inlinePicture) {
        risks->push_back(name + "=" + value);
      }
    }
    children = &e.children;
  }
  for (unsigned i = 0; i < children->length; ++i) {
    CollectScriptRisks(static_cast<const GumboNode*>(children->data[i]), risks);
  }
}

}  // namespace

std::vector<std::string> ScriptRisks(const std::string& gbkHtml) {
  const std::string utf8 = Utf8FromGbk(gbkHtml);
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
  std::vector<std::string> risks;
  CollectScriptRisks(output->document, &risks);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return risks;
}

}  // namespace quellix::testing
