#pragma once

// The item XML of the API tool page and the row it fills.
//
// The document element (any name) has a child `item`; the children of `item`
// are named as in AssistantColumns, and `location` has the children `state`
// and `city`.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/taobao/AssistantColumns.h"
#include "core/text/LibXml.h"

// libxml2's node type, declared here so that this header does not pull in
// the library's headers.
struct _xmlNode;  // NOLINT(bugprone-reserved-identifier): libxml2's own name
typedef struct _xmlNode xmlNode;

namespace quellix {

// The text with every HTML named character reference that XML does not know
// ("&le;", "&nbsp;", "&yen;") written as a numeric reference ("&#8804;"), so
// that the XML parser reads the character; the five XML entities and unknown
// names stay as they are.
std::string WithHtmlEntitiesAsReferences(std::string_view xml);

// One parsed item document. Parsing never reaches the network, expands no
// external entities and keeps libxml2's default limits on depth and size, so
// a deeply nested or huge document simply does not parse.
class ItemXmlDocument {
 public:
  ItemXmlDocument();
  ~ItemXmlDocument();
  ItemXmlDocument(ItemXmlDocument&&) noexcept;
  ItemXmlDocument& operator=(ItemXmlDocument&&) noexcept;
  ItemXmlDocument(const ItemXmlDocument&) = delete;
  ItemXmlDocument& operator=(const ItemXmlDocument&) = delete;

  // Loads GBK XML text (its declaration is not consulted; HTML named
  // references are read as their characters). Returns false and
  // leaves the document empty when the text does not parse.
  bool Load(std::string_view gbkXml);
  bool Loaded() const { return doc_ != nullptr; }
  // The first `item` child of the document element; null when there is none
  // or nothing is loaded.
  const xmlNode* Item() const;
  // Empties the document.
  void Clear();

 private:
  libxml::DocPtr doc_;
};

// The first child element of parent with this name; null when parent is null
// or has none.
const xmlNode* ChildElement(const xmlNode* parent, std::string_view name);

// The GBK text of an element: its text content when it holds only text (and
// comments); empty text when the element is null, empty or holds elements.
std::string ElementText(const xmlNode* element);

// Appends one row to list, filled from item through AssistantColumns (a null
// item gives a row of empty cells), and returns it.
AssistantRow& AddItemRow(std::vector<AssistantRow>& list, const xmlNode* item);

// Loads the XML and fills a row from its item; nothing when it does not parse.
std::optional<AssistantRow> ItemRowFromXml(std::string_view gbkXml);

}  // namespace quellix
