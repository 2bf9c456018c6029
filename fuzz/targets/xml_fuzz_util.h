// Shared by the XML fuzz targets.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/xmls.h"

namespace zv::fuzz {

// Whether the tree holds an element or declaration whose name is no name run:
// "<!DOCTYPE" and the like leave an element without a name, and a declaration
// may take its name from a quoted value. Such names cannot be read back, so a
// document holding them has no round trip to check.
inline bool HasUnwritableName(const TXMLNode* root) {
  std::vector<const TXMLNode*> work{root};
  while (!work.empty()) {
    const TXMLNode* n = work.back();
    work.pop_back();
    if (n->NodeType == ntElement && !IsXMLName(n->Name)) return true;
    if (n->Instructions)
      for (const TXMLNode* d : *n->Instructions) work.push_back(d);
    if (n->ChildNodes)
      for (const TXMLNode* c : *n->ChildNodes) work.push_back(c);
  }
  return false;
}

[[noreturn]] inline void Fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what, a.c_str(), b.c_str());
  std::abort();
}

// Parses xml, which must parse, and gives its writing.
inline std::string Rewrite(const std::string& xml, const std::string& context) {
  try {
    return TXMLNode::Create(xml)->GetXML();
  } catch (const EXMLError& e) {
    Fail("written XML does not parse", xml, context + "\n" + e.Message());
  }
}

}  // namespace zv::fuzz
