#include <cstddef>
#include <cstdint>
#include <string>

#include "../xml_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<zv::TXMLNode> doc;
  try {
    doc = zv::TXMLNode::Create(text);
  } catch (const zv::EXMLError&) {
    return 0;
  }
  const std::string first = doc->GetXML();
  if (zv::fuzz::HasUnwritableName(doc.get())) return 0;
  const std::string second = zv::fuzz::Rewrite(first, text);
  if (second != first) zv::fuzz::Fail("second writing differs", first, second);
  return 0;
}
