/*
 * Parses GBK item XML with libxml2 and copies the wanted element texts into table rows. Load turns
 * the text into a tree of UTF-8 nodes, Item finds the node to read, and AddItemRow looks up each
 * column's element and stores its text converted back to GBK. Node pointers belong to the
 * document's tree and end with the next Load, Clear or destruction.
 */
#include "core/taobao/ItemXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>

#include "core/text/Gbk.h"
#include "core/text/LibXml.h"

namespace quellix {

ItemXmlDocument::ItemXmlDocument() = default;
ItemXmlDocument::~ItemXmlDocument() = default;
ItemXmlDocument::ItemXmlDocument(ItemXmlDocument&&) noexcept = default;
ItemXmlDocument& ItemXmlDocument::operator=(ItemXmlDocument&&) noexcept = default;

bool ItemXmlDocument::Load(std::string_view gbkXml) {
  doc_.reset();
  // The text is GBK but its declaration may name another encoding (gb2312
  // cannot hold every character it carries), so it is parsed as UTF-8 with
  // the declaration ignored.
  const std::string utf8 = Utf8FromGbk(gbkXml);
  // xmlReadMemory takes its length as an int, so longer text is refused.
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) return false;
  libxml::EnsureInitialised();
  doc_.reset(xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC));
  if (doc_ && xmlDocGetRootElement(doc_.get()) == nullptr) doc_.reset();
  return doc_ != nullptr;
}

const xmlNode* ItemXmlDocument::Item() const {
  if (!doc_) return nullptr;
  return ChildElement(xmlDocGetRootElement(doc_.get()), "item");
}

void ItemXmlDocument::Clear() {
  doc_.reset();
}

const xmlNode* ChildElement(const xmlNode* parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && child->name != nullptr &&
        name == reinterpret_cast<const char*>(child->name)) {
      return child;
    }
  }
  return nullptr;
}

std::string ElementText(const xmlNode* element) {
  if (element == nullptr) return {};
  std::string utf8;
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    switch (child->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (child->content != nullptr) utf8 += reinterpret_cast<const char*>(child->content);
        break;
      case XML_ELEMENT_NODE:
        // One child element discards the text gathered so far; a mere comment between "12" and
        // "34" still gives "1234".
        return {};
      default:
        break;  // comments, processing instructions, unexpanded entity references
    }
  }
  return GbkFromUtf8(utf8);
}

AssistantRow& AddItemRow(std::vector<AssistantRow>& list, const xmlNode* item) {
  // The reference points into list and holds only until list grows again.
  AssistantRow& row = list.emplace_back();
  for (const AssistantColumn& column : AssistantColumns()) {
    if (column.element.empty()) continue;
    const xmlNode* parent = column.parent.empty() ? item : ChildElement(item, column.parent);
    row.Cell(column.number) = ElementText(ChildElement(parent, column.element));
  }
  return row;
}

std::optional<AssistantRow> ItemRowFromXml(std::string_view gbkXml) {
  ItemXmlDocument document;
  if (!document.Load(gbkXml)) return std::nullopt;
  std::vector<AssistantRow> list;
  // The row is copied into the optional before list is destroyed. A document that parses but has
  // no item still gives a row, with empty cells.
  return AddItemRow(list, document.Item());
}

}  // namespace quellix
