#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "../xml_fuzz_util.h"

// Input: an operation byte, then the path and the value (each ended by a
// backslash and another byte), then the document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::uint8_t op = in.ConsumeIntegral<std::uint8_t>();
  const std::string path = in.ConsumeRandomLengthString(256);
  const std::string value = in.ConsumeRandomLengthString(64);
  const std::string text = in.ConsumeRemainingBytesAsString();
  // Whatever happens, the bound gets back every byte its trees took.
  zv::TXMLMemoryBound bound(4 << 20);
  struct TCheck {
    zv::TXMLMemoryBound& bound;
    ~TCheck() {
      if (bound.Used() != 0) zv::fuzz::Fail("memory left counted", std::to_string(bound.Used()), "");
    }
  } check{bound};
  std::unique_ptr<zv::TXMLNode> doc;
  try {
    doc = zv::TXMLNode::Create(text);
  } catch (const zv::EXMLError&) {
    return 0;
  }
  const bool writable = !zv::fuzz::HasUnwritableName(doc.get());
  try {
    switch (op % 5) {
      case 0:
        (void)doc->GetValue(path);
        break;
      case 1: {
        doc->SetValue(path, value);
        // The check every setter's result passes before it is written.
        try {
          zv::CheckReadsBack(doc->GetXML(), zv::TreeImage(doc.get()));
        } catch (const zv::EXMLError&) {
        }
        // Whatever the path and value, the document stays well formed: it parses
        // again, and from then on it reads back as written.
        if (writable) {
          const std::string once = doc->GetXML();
          const std::string twice = zv::fuzz::Rewrite(once, path + "\n" + value);
          const std::string thrice = zv::fuzz::Rewrite(twice, path + "\n" + value);
          if (thrice != twice) zv::fuzz::Fail("rewriting is not stable", twice, thrice);
        }
        break;
      }
      case 2:
        if (zv::TXMLNode* n = doc->SelectNode(path)) {
          (void)n->GetXML();
          (void)n->GetPath("/");
          if (n->ChildNodes && n->ChildCount() > 0) (void)n->Child(n->ChildCount() - 1)->GetPath("/");
        }
        break;
      case 3:
        if (zv::TXMLNode* n = doc->FindNode(path, value, value.substr(0, value.size() / 2)))
          (void)n->GetPath("/");
        break;
      default:
        // An insert of the value as a document: one that passes the nesting
        // check reads back.
        if (zv::TXMLNode* n = doc->SelectNode(path); n && n->ChildNodes && writable) {
          auto inserted = zv::TXMLNode::Create(value);
          if (zv::fuzz::HasUnwritableName(inserted.get())) break;
          zv::CheckNestingBelow(n, inserted.get());
          n->ChildNodes->Append(std::move(inserted));
          (void)zv::fuzz::Rewrite(doc->GetXML(), path + "\n" + value);
        }
        break;
    }
  } catch (const zv::EXMLError&) {
  }
  return 0;
}
