/*
 * Prepares foreign text, addresses and markup for use in exported HTML. Plain text is escaped
 * without touching character references it already has, and an address is given back only if it is
 * http or https. Markup is measured for nesting, turned into UTF-8, parsed with gumbo and written
 * anew from the tree by Sanitiser, which copies only listed elements and attributes, and then
 * turned back into GBK. Because the output is built from the tree, nothing of the original markup
 * is passed on as it stood.
 */
#include "core/export/HtmlSafe.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/text/Gbk.h"
#include "core/text/PercentEncoding.h"
#include "core/text/Trim.h"

namespace quellix {
namespace {

// A depth of exactly 1000 is still parsed; 1001 makes SanitiseHtml escape the whole text.
constexpr std::size_t kMaxNestingDepth = 1000;

// The deepest nesting of elements in html, counted over start and end tags
// (elements without content and "<.../>" not counted). A rough upper bound:
// end tags that the markup leaves out count as open.
std::size_t NestingDepth(std::string_view html) {
  // Elements that take no end tag. Counted as open, a long row of "br" or "img" would look like
  // deep nesting.
  static constexpr std::string_view kEmpty[] = {"br",   "img",  "hr",  "input", "meta",   "link",  "col",
                                                "area", "base", "wbr", "param", "source", "track", "embed"};
  std::size_t depth = 0;
  std::size_t deepest = 0;
  // Searching GBK bytes for '<' is sound because it is 0x3C, below the range of second bytes. For
  // "<div><p>a</p><br></div>" the depth goes 1, 2, 1, 0 and the result is 2.
  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (at + 1 >= html.size()) break;
    if (html[at + 1] == '/') {
      // A stray end tag at depth 0 is ignored; the unsigned counter would otherwise wrap round.
      if (depth > 0) --depth;
      continue;
    }
    std::size_t end = at + 1;
    while (end < html.size() && ((html[end] >= 'a' && html[end] <= 'z') || (html[end] >= 'A' && html[end] <= 'Z') ||
                                 (html[end] >= '0' && html[end] <= '9'))) {
      ++end;
    }
    // No name follows the '<', as in a comment or "a < b", so it opens nothing.
    if (end == at + 1) continue;
    std::string name(html.substr(at + 1, end - at - 1));
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    bool empty = false;
    for (std::string_view e : kEmpty) empty = empty || name == e;
    const std::size_t close = html.find('>', end);
    if (close != std::string_view::npos && close > 0 && html[close - 1] == '/') empty = true;
    if (!empty) deepest = std::max(deepest, ++depth);
  }
  return deepest;
}

// Written out by range because std::isalpha depends on the locale and must not be given a negative
// char, which a GBK byte can be.
bool IsAsciiAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length of the character reference at text[at] ("&amp;", "&#39;",
// "&#x4e2d;"), or 0 when none starts there.
std::size_t ReferenceLength(std::string_view text, std::size_t at) {
  // The caller has found '&' at this position. For "&amp;" the scan stops at the semicolon and
  // gives 5; "&#;", "&#x;" and "&amp" without its semicolon give 0. Names are checked for form
  // only, not against a list.
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && i - digitsStart < 8 && (hex ? IsHexDigit(text[i]) : IsAsciiDigit(text[i]))) ++i;
    if (i == digitsStart) return 0;
  } else {
    if (i >= text.size() || !IsAsciiAlpha(text[i])) return 0;
    const std::size_t nameStart = i;
    while (i < text.size() && i - nameStart < 32 && (IsAsciiAlpha(text[i]) || IsAsciiDigit(text[i]))) ++i;
  }
  if (i >= text.size() || text[i] != ';') return 0;
  return i + 1 - at;
}

// Text for an attribute value or element content built from decoded text.
void AppendEscaped(std::string& out, std::string_view text) {
  // Escapes every '&', unlike EscapeHtmlText, because gumbo has already decoded the references.
  // Source text "&amp;lt;" arrives here as "&lt;" and must leave as "&amp;lt;", or it would turn
  // into a '<'.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

// Only text is folded to lower case, so the prefix has to be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// An http or https address with something after the scheme's "//".
bool IsWebAddress(std::string_view address) {
  if (StartsWithNoCase(address, "http://")) return address.size() > 7;
  if (StartsWithNoCase(address, "https://")) return address.size() > 8;
  return false;
}

// --- The allow-list sanitiser ---

// Elements kept with their allowed attributes.
constexpr std::array kKeptTags = {
    GUMBO_TAG_A,       GUMBO_TAG_ABBR,   GUMBO_TAG_B,      GUMBO_TAG_BIG,  GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BR,
    GUMBO_TAG_CAPTION, GUMBO_TAG_CENTER, GUMBO_TAG_CITE,   GUMBO_TAG_CODE, GUMBO_TAG_COL,        GUMBO_TAG_COLGROUP,
    GUMBO_TAG_DD,      GUMBO_TAG_DEL,    GUMBO_TAG_DIV,    GUMBO_TAG_DL,   GUMBO_TAG_DT,         GUMBO_TAG_EM,
    GUMBO_TAG_FONT,    GUMBO_TAG_H1,     GUMBO_TAG_H2,     GUMBO_TAG_H3,   GUMBO_TAG_H4,         GUMBO_TAG_H5,
    GUMBO_TAG_H6,      GUMBO_TAG_HR,     GUMBO_TAG_I,      GUMBO_TAG_IMG,  GUMBO_TAG_INS,        GUMBO_TAG_LI,
    GUMBO_TAG_OL,      GUMBO_TAG_P,      GUMBO_TAG_PRE,    GUMBO_TAG_Q,    GUMBO_TAG_S,          GUMBO_TAG_SMALL,
    GUMBO_TAG_SPAN,    GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_SUB,  GUMBO_TAG_SUP,        GUMBO_TAG_TABLE,
    GUMBO_TAG_TBODY,   GUMBO_TAG_TD,     GUMBO_TAG_TFOOT,  GUMBO_TAG_TH,   GUMBO_TAG_THEAD,      GUMBO_TAG_TR,
    GUMBO_TAG_TT,      GUMBO_TAG_U,      GUMBO_TAG_UL,
};

// Elements left out together with everything inside them.
constexpr std::array kDroppedTags = {
    GUMBO_TAG_SCRIPT,    GUMBO_TAG_STYLE,    GUMBO_TAG_IFRAME,   GUMBO_TAG_FRAME,    GUMBO_TAG_FRAMESET,
    GUMBO_TAG_OBJECT,    GUMBO_TAG_EMBED,    GUMBO_TAG_APPLET,   GUMBO_TAG_NOSCRIPT, GUMBO_TAG_NOEMBED,
    GUMBO_TAG_NOFRAMES,  GUMBO_TAG_TEMPLATE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_SELECT,   GUMBO_TAG_TITLE,
    GUMBO_TAG_HEAD,      GUMBO_TAG_FORM,     GUMBO_TAG_BUTTON,   GUMBO_TAG_INPUT,    GUMBO_TAG_BASE,
    GUMBO_TAG_LINK,      GUMBO_TAG_META,     GUMBO_TAG_SVG,      GUMBO_TAG_MATH,     GUMBO_TAG_XMP,
    GUMBO_TAG_PLAINTEXT, GUMBO_TAG_VIDEO,    GUMBO_TAG_AUDIO,    GUMBO_TAG_SOURCE,   GUMBO_TAG_TRACK,
    GUMBO_TAG_CANVAS,    GUMBO_TAG_MAP,      GUMBO_TAG_AREA,     GUMBO_TAG_PARAM,    GUMBO_TAG_ISINDEX,
    GUMBO_TAG_KEYGEN,
};

// Kept elements written without an end tag. An element without content that is added to kKeptTags
// belongs here too.
constexpr std::array kVoidTags = {GUMBO_TAG_BR, GUMBO_TAG_COL, GUMBO_TAG_HR, GUMBO_TAG_IMG};

// Attributes kept on any kept element (names as gumbo gives them, lower case).
constexpr std::array<std::string_view, 18> kKeptAttributes = {
    "alt",     "title",   "width", "height", "align", "valign", "border", "cellpadding", "cellspacing",
    "colspan", "rowspan", "class", "target", "color", "size",   "face",   "bgcolor",     "nowrap",
};
// Address attributes, kept only with a web address.
constexpr std::array<std::string_view, 2> kAddressAttributes = {"href", "src"};

template <typename List, typename Value>
bool Holds(const List& list, const Value& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Walks the tree and collects the output in out_, which is not cleared between runs, so one object
// serves one Run.
class Sanitiser {
 public:
  std::string Run(const GumboNode* root) {
    // The walk keeps its own stack, so deep documents cannot exhaust the
    // program's stack.
    struct Step {
      // A node is pushed once to be written and, if it is a kept element with an end tag, once
      // more with close set to write that tag.
      const GumboNode* node;
      bool close;
    };
    std::vector<Step> stack;
    PushChildren(stack, root);
    while (!stack.empty()) {
      const Step step = stack.back();
      stack.pop_back();
      const GumboNode* node = step.node;
      if (step.close) {
        out_ += "</";
        out_ += gumbo_normalized_tagname(node->v.element.tag);
        out_ += '>';
        continue;
      }
      switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
          AppendEscaped(out_, node->v.text.text);
          break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
          Element(stack, node);
          break;
        default:
          break;  // comments, the document
      }
    }
    return out_;
  }

 private:
  template <typename Stack>
  static void PushChildren(Stack& stack, const GumboNode* node) {
    const GumboVector& children = node->v.element.children;
    // Pushes the last child first, so that the first one is popped first and document order is
    // kept. Counting down from length to 1 also avoids wrapping below zero when there are no
    // children.
    for (unsigned int i = children.length; i > 0; --i) {
      stack.push_back({static_cast<const GumboNode*>(children.data[i - 1]), false});
    }
  }

  template <typename Stack>
  void Element(Stack& stack, const GumboNode* node) {
    const GumboElement& element = node->v.element;
    // Drops the whole subtree simply by pushing none of it. The namespace test covers elements
    // inside SVG or MathML whose tag would otherwise be on the kept list.
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML || Holds(kDroppedTags, element.tag)) return;
    if (!Holds(kKeptTags, element.tag)) {
      PushChildren(stack, node);  // the element goes, its content stays
      return;
    }
    out_ += '<';
    out_ += gumbo_normalized_tagname(element.tag);
    for (unsigned int i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      const std::string_view name = attribute->name;
      std::string_view value = attribute->value;
      if (Holds(kAddressAttributes, name)) {
        // The trimmed value is both tested and written. If it fails, only the attribute goes: a
        // link with a "javascript:" address stays as an element without href.
        value = TrimmedView(value);
        if (!IsWebAddress(value)) continue;
      } else if (!Holds(kKeptAttributes, name)) {
        // Attributes on neither list are left out, among them "style" and event handlers such as
        // "onclick".
        continue;
      }
      out_ += ' ';
      out_ += name;
      out_ += "=\"";
      AppendEscaped(out_, value);
      out_ += '"';
    }
    out_ += '>';
    if (Holds(kVoidTags, element.tag)) return;
    // Pushed before the children and so popped after all of them, which puts the end tag behind
    // the element's whole content.
    stack.push_back({node, true});
    PushChildren(stack, node);
  }

  std::string out_;
};

// Looks among the direct children of the root element, where gumbo places the body. Null means
// that there is none, and SanitiseHtml then gives empty text.
const GumboNode* BodyOf(const GumboNode* root) {
  if (root == nullptr || root->type != GUMBO_NODE_ELEMENT) return nullptr;
  const GumboVector& children = root->v.element.children;
  for (unsigned int i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY) return child;
  }
  return nullptr;
}

}  // namespace

// Escaping the result a second time changes nothing, because everything written for a special
// character is itself a complete reference: "a & b" gives "a &amp; b", and so does "a &amp; b".
std::string EscapeHtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      const std::size_t n = ReferenceLength(text, i);
      if (n > 0) {
        out.append(text.substr(i, n));
        // The loop adds the last step itself: a reference of 5 bytes moves i on by 4 here.
        i += n - 1;
      } else {
        out += "&amp;";
      }
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&#39;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string SafeHtmlAddress(std::string_view address) {
  // An address that is not http or https gives an empty string. For the others, the test below
  // picks quotes, angle brackets, backticks, blanks and control characters; '%' is not among them,
  // so existing percent-encoding is not encoded again.
  const std::string_view trimmed = TrimmedView(address);
  if (!IsWebAddress(trimmed)) return {};
  return PercentEncodeBytes(trimmed, [](unsigned char byte) {
    return byte == '"' || byte == '\'' || byte == '<' || byte == '>' || byte == '`' || byte <= ' ' || byte == 0x7F;
  });
}

std::string SanitiseHtml(std::string_view html) {
  if (html.empty()) return {};
  // The parser slows down with the square of the nesting depth; text nested
  // deeper than any real description is shown as text instead.
  if (NestingDepth(html) > kMaxNestingDepth) return EscapeHtmlText(html);
  // Gumbo reads UTF-8. The string has to live as long as the parse result, whose nodes refer back
  // to this buffer.
  const std::string utf8 = Utf8FromGbk(html);
  GumboOptions options = kGumboDefaultOptions;
  // Keeps gumbo from recording parse errors, which are not used here.
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
  if (output == nullptr) return {};
  std::string clean;
  if (const GumboNode* body = BodyOf(output->root)) clean = Sanitiser().Run(body);
  // Frees the whole tree, so the text must have been copied into clean before. The options are the
  // ones used for parsing, because they hold the allocator.
  gumbo_destroy_output(&options, output);
  return GbkFromUtf8(clean);
}

}  // namespace quellix
