// The XML file of the ordinary-file export, written by libxml2 in gb2312
// one item at a time.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include <memory>

#include "core/export/OrdinaryExport.h"
#include "core/text/Gbk.h"
#include "core/text/LibXml.h"

namespace quellix {
namespace {

const xmlChar* X(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

int WriteToStream(void* context, const char* buffer, int len) {
  auto* out = static_cast<std::ostream*>(context);
  out->write(buffer, len);
  return *out ? len : -1;
}

int CloseStream(void*) {
  return 0;
}

// The UTF-8 text without the characters XML 1.0 cannot hold: the control
// characters other than tab, line feed and carriage return (NUL included,
// which would cut the value short), and U+FFFE and U+FFFF.
std::string XmlCharactersOnly(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    if (c == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
      i += 2;
      continue;
    }
    out += utf8[i];
  }
  return out;
}

// Adds <name>text</name> to parent; the text is GBK and escaped by libxml2.
bool AddTextElement(xmlNode* parent, const std::string& name, std::string_view gbkText) {
  const std::string utf8 = XmlCharactersOnly(Utf8FromGbk(gbkText));
  return xmlNewTextChild(parent, nullptr, X(name.c_str()), X(utf8.c_str())) != nullptr;
}

// The output buffer of one file, closed (and freed) once.
struct OutputCloser {
  void operator()(xmlOutputBuffer* buffer) const { xmlOutputBufferClose(buffer); }
};
using OutputPtr = std::unique_ptr<xmlOutputBuffer, OutputCloser>;

// Writes a node as the whole-document writer would inside its document, no
// indentation, in the buffer's encoding.
void DumpNode(xmlOutputBuffer* buffer, xmlDoc* doc, xmlNode* node) {
  xmlNodeDumpOutput(buffer, doc, node, 0, 0, "gb2312");
}

}  // namespace

// The file is written as it is built: the declaration and the opening tags,
// then each item, built as a small tree, written and freed before the next,
// then the closing tags. The bytes are those of saving the whole document
// with xmlSaveFormatFileTo; only one item is held at a time.
bool WriteXmlFile(std::ostream& out, std::span<const ItemRow> rows, std::size_t totalResults, const RowDone& rowDone,
                  std::string* reason) {
  libxml::EnsureInitialised();
  const auto fail = [reason](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  libxml::DocPtr doc(xmlNewDoc(X("1.0")));
  xmlNode* root = doc ? xmlNewNode(nullptr, X("taobaoke_items_get_response")) : nullptr;
  if (!root) return fail("the XML document could not be created");
  xmlDocSetRootElement(doc.get(), root);
  xmlCharEncodingHandler* encoder = xmlFindCharEncodingHandler("gb2312");
  if (!encoder) return fail("the gb2312 encoding is not available");
  OutputPtr buffer(xmlOutputBufferCreateIO(WriteToStream, CloseStream, &out, encoder));
  if (!buffer) {
    xmlCharEncCloseFunc(encoder);
    return fail("the XML output could not be opened");
  }

  xmlOutputBufferWriteString(buffer.get(), "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n");
  xmlOutputBufferWriteString(buffer.get(), "<taobaoke_items_get_response>");
  if (!AddTextElement(root, "total_results", std::to_string(totalResults)))
    return fail("the XML document could not be built");
  DumpNode(buffer.get(), doc.get(), root->children);
  xmlOutputBufferWriteString(buffer.get(), rows.empty() ? "<taobaoke_items/>" : "<taobaoke_items>");

  for (const ItemRow& row : rows) {
    xmlNode* item = xmlNewChild(root, nullptr, X("taobaoke_item"), nullptr);
    if (!item) return fail("the XML document could not be built");
    for (ItemField f : AllFields()) {
      const std::string& cell = row.cells[f];
      if (IsOptional(f) && cell.empty()) continue;
      if (!AddTextElement(item, Field(f).key, cell)) return fail("the XML document could not be built");
    }
    DumpNode(buffer.get(), doc.get(), item);
    xmlUnlinkNode(item);
    xmlFreeNode(item);
    if (buffer->error != 0) return fail("the XML document could not be saved");
    if (rowDone) rowDone();
  }

  if (!rows.empty()) xmlOutputBufferWriteString(buffer.get(), "</taobaoke_items>");
  xmlOutputBufferWriteString(buffer.get(), "</taobaoke_items_get_response>\n");
  if (xmlOutputBufferClose(buffer.release()) < 0) return fail("the XML document could not be saved");
  return true;
}

}  // namespace quellix
