// libxml2 documents parsed the safe way: from memory, never touching the network, no DTD
// loaded, no entity replaced. Internal to the library.
#pragma once

#include <QByteArray>
#include <QString>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

namespace postpad {

struct TXmlDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TXmlDoc = std::unique_ptr<xmlDoc, TXmlDocFree>;

// The document, or null with the parser's reason in `error`.
TXmlDoc ParseXmlBytes(const QByteArray& bytes, QString& error);

inline QString XmlText(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

inline bool IsElement(const xmlNode* n, const char* name)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

} // namespace postpad
