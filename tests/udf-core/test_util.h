// Helpers shared by the XML core tests.
#pragma once

#include <string>
#include <string_view>

#include "core/xmls.h"

namespace zv::test {

// The serialization of the parsed text, or "ERROR: " and the parser's message.
inline std::string RoundTrip(std::string_view text) {
  try {
    return TXMLNode::Create(text)->GetXML();
  } catch (const EXMLError& e) {
    return "ERROR: " + e.Message();
  }
}

template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const EXMLError& e) {
    return e.Message();
  }
  return "(no error)";
}

}  // namespace zv::test
