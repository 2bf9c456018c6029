// Parse + write of a whole document, as every XML function of the plug-in does
// it, against libxml2's xmlReadMemory + xmlDocDumpMemory on the same bytes.
//   build/bin/udf_xml_bench
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "core/xmls.h"

namespace {

// A sales report of the kind the system stores: Windows-1251 text, attributes,
// a few entities and comments, indented. The Latin variant (same shape, ASCII
// only, no encoding named) spares libxml2 its code page conversion.
std::string MakeDocument(std::size_t target, bool cyrillic) {
  // Windows-1251 bytes of the Russian words used below.
  const std::string cinema = cyrillic ? "\xCA\xE8\xED\xEE\xF2\xE5\xE0\xF2\xF0 \xAB\xCE\xEA\xF2\xFF\xE1\xF0\xFC\xBB"
                                      : "Kinoteatr 'Oktyabr'";
  const std::string hall = cyrillic ? "\xC7\xE0\xEB" : "Zal";
  const std::string adult = cyrillic ? "\xC2\xE7\xF0\xEE\xF1\xEB\xFB\xE9" : "Vzroslyj";
  const std::string child = cyrillic ? "\xC4\xE5\xF2\xF1\xEA\xE8\xE9" : "Detskij";
  const std::string film = cyrillic ? "\xD4\xE8\xEB\xFC\xEC &quot;\xCD\xEE\xF7\xED\xEE\xE9 \xE4\xEE\xE7\xEE\xF0&quot;"
                                    : "Film &quot;Nochnoj dozor&quot;";
  const std::string note = cyrillic ? "\xCF\xF0\xEE\xE4\xE0\xE6\xE0 \xF7\xE5\xF0\xE5\xE7 \xEA\xE0\xF1\xF1\xF3 &amp; "
                                      "\xE1\xF0\xEE\xED\xFC &lt;\xEE\xED\xEB\xE0\xE9\xED&gt;"
                                    : "Prodazha cherez kassu &amp; bron' &lt;onlajn&gt;";
  std::string s = cyrillic ? "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                           : "<?xml version=\"1.0\"?>\r\n";
  s += "<Report date=\"2010-05-07T19:30:00\" cinema=\"" + cinema + "\" version=\"2\">\r\n";
  s += "  <!-- generated -->\r\n";
  for (int seance = 1; s.size() < target; ++seance) {
    s += "  <Seance id=\"" + std::to_string(seance) + "\" hall=\"" + hall + " " +
         std::to_string(seance % 5 + 1) + "\" film=\"" + film + "\" start=\"2010-05-07T" +
         std::to_string(10 + seance % 12) + ":30:00\">\r\n";
    for (int t = 0; t < 12; ++t) {
      s += "    <Ticket series=\"" + std::string(cyrillic ? "\xC0\xC1" : "AB") + "\" number=\"" + std::to_string(100000 + seance * 12 + t) +
           "\" price=\"" + std::to_string(150 + t * 10) + ".00\" type=\"" + (t % 3 ? adult : child) +
           "\" row=\"" + std::to_string(t / 4 + 1) + "\" seat=\"" + std::to_string(t % 4 + 1) + "\"/>\r\n";
    }
    s += "    <Total count=\"12\" sum=\"" + std::to_string(12 * 150 + 660) + ".00\"/>\r\n";
    s += "    <Comment>" + note + "</Comment>\r\n";
    s += "  </Seance>\r\n";
  }
  s += "</Report>\r\n";
  return s;
}

// size 0: 32 KB, 1: 1 MB; kind 0: Windows-1251, 1: Latin.
const std::string& Document(std::int64_t size, std::int64_t kind) {
  static const std::string docs[2][2] = {
      {MakeDocument(32 * 1024, true), MakeDocument(32 * 1024, false)},
      {MakeDocument(1024 * 1024, true), MakeDocument(1024 * 1024, false)}};
  return docs[size ? 1 : 0][kind ? 1 : 0];
}

void BM_Core(benchmark::State& state) {
  const std::string& doc = Document(state.range(0), state.range(1));
  for (auto _ : state) {
    auto root = zv::TXMLNode::Create(doc);
    std::string out = root->GetXML();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.SetLabel(std::to_string(doc.size()) + " bytes");
}

void BM_LibXml2(benchmark::State& state) {
  const std::string& doc = Document(state.range(0), state.range(1));
  for (auto _ : state) {
    xmlDocPtr x = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, 0);
    if (!x) {
      state.SkipWithError("libxml2 could not parse the document");
      break;
    }
    xmlChar* out = nullptr;
    int len = 0;
    xmlDocDumpMemory(x, &out, &len);
    benchmark::DoNotOptimize(out);
    xmlFree(out);
    xmlFreeDoc(x);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.SetLabel(std::to_string(doc.size()) + " bytes");
}

// The row document of bench/udf_sql (about 2 KB: a seance with some forty tickets),
// read as xmlsgets reads it: parse, one value by path, tree freed.
std::string SeanceDocument(int id) {
  std::string tickets;
  for (int n = 0; tickets.size() < 1800; ++n)
    tickets += "<t n=\"" + std::to_string(1000 + n) + "\" row=\"" + std::to_string(n % 20) +
               "\" seat=\"" + std::to_string(n % 30) + "\" price=\"250,00\"/>";
  const std::string i = std::to_string(id);
  return "<?xml version=\"1.0\" encoding=\"windows-1251\" ?><seans id=\"" + i +
         "\" room=\"3\"><film>Film " + i + "</film><date>07.05.2010 19:30:00</date><tickets>" +
         tickets + "</tickets></seans>";
}

void BM_Get2K(benchmark::State& state) {
  const std::string doc = SeanceDocument(12345);
  for (auto _ : state) {
    std::string v = zv::TXMLNode::Create(doc)->GetValue("seans/film");
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.SetLabel(std::to_string(doc.size()) + " bytes");
}
BENCHMARK(BM_Get2K)->Unit(benchmark::kMicrosecond);

// Arguments: size (0: 32 KB, 1: 1 MB), text (0: Windows-1251, 1: Latin).
#define ZV_DOCS ArgNames({"mb", "latin"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})
BENCHMARK(BM_Core)->ZV_DOCS->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibXml2)->ZV_DOCS->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  xmlInitParser();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  xmlCleanupParser();
  return 0;
}
