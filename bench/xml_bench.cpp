// The configuration document against raw libxml2 on the same bytes, in the
// same run: loading a 1 MB configuration, 10,000 typed gets and puts, and an
// indented save.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/xml/configuration.h"
#include "ratio_reporter.h"

namespace {

// 400 sections of 100 keys make 40,000 values, all different.
constexpr int kSections = 400;
constexpr int kKeys = 100;
constexpr int kOps = 10000;

const std::string& config_text() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<conf>\n";
    char line[128];
    for (int i = 0; i < kSections; ++i) {
      std::snprintf(line, sizeof line, "  <s%d>\n", i);
      s += line;
      for (int k = 0; k < kKeys; ++k) {
        // The value follows from the position: key k7 of section s3 holds 3 * 100 + 7 = 307.
        std::snprintf(line, sizeof line, "    <k%d>%d</k%d>\n", k, i * kKeys + k, k);
        s += line;
      }
      std::snprintf(line, sizeof line, "  </s%d>\n", i);
      s += line;
    }
    return s + "</conf>\n";
  }();
  return text;
}

// The keys visited by the get and put loops, spread over the document.
struct key_name {
  std::u16string section, key;
  std::string path;
};
// Each entry names one element twice, as section and key for the configuration and as an XPath for
// libxml2, so both sides visit the same elements in the same order without building names in the
// timed loops.
const std::vector<key_name>& keys() {
  static const std::vector<key_name> all = [] {
    std::vector<key_name> v;
    for (int i = 0; i < kOps; ++i) {
      // Both multipliers share no factor with the counts, so 400 steps visit every section once
      // and then the sequence repeats. Step 1 gives 7919 % 400 = 319 and 104729 % 100 = 29, the
      // element s319/k29. The products must fit an int, which holds for kOps up to about 20,500.
      int s = (i * 7919) % kSections, k = (i * 104729) % kKeys;
      std::string sec = "s" + std::to_string(s), key = "k" + std::to_string(k);
      // Copying char by char into UTF-16 is right only because these names are plain ASCII.
      v.push_back({std::u16string(sec.begin(), sec.end()), std::u16string(key.begin(), key.end()),
                   "/conf/" + sec + "/" + key});
    }
    return v;
  }();
  return all;
}

// Gives the get, put and save benchmarks a parsed document of their own, made before their timed
// loops.
Kelo::xml::CConfiguration loaded() {
  Kelo::xbuffer bytes;
  bytes.append(config_text().data(), config_text().size());
  Kelo::xml::CConfiguration conf;
  conf.loadDocument(bytes, nullptr, u"conf");
  return conf;
}

void BM_raw_xmlReadMemory(benchmark::State& state) {
  const std::string& text = config_text();
  for (auto _ : state) {
    // Without XML_PARSE_NOBLANKS the line breaks and indentation between elements become text
    // nodes, so this parse builds a larger tree than the one below. Freeing the tree is part of
    // the measured time.
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

// Reference with the parse options the kernel uses (no network, blanks
// dropped, compact text).
void BM_raw_xmlReadMemory_same_options(benchmark::State& state) {
  const std::string& text = config_text();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOERROR |
                                      XML_PARSE_NOWARNING);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void BM_config_load(benchmark::State& state) {
  Kelo::xbuffer bytes;
  // The bytes are copied once, outside the loop; what is timed is building, loading and destroying
  // a configuration.
  bytes.append(config_text().data(), config_text().size());
  for (auto _ : state) {
    Kelo::xml::CConfiguration conf;
    if (!conf.loadDocument(bytes, nullptr, u"conf")) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(conf.document().state());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(config_text().size()));
}

void BM_raw_xpath_get_int(benchmark::State& state) {
  const std::string& text = config_text();
  // Parsed once ahead of the loop, so that only the evaluation of paths and the conversion of
  // values are timed.
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  xmlXPathContextPtr ctxt = xmlXPathNewContext(doc);
  for (auto _ : state) {
    long sum = 0;
    for (const key_name& k : keys()) {
      xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(k.path.c_str()), ctxt);
      // The result is null when evaluation fails, and the node set may be null or empty when
      // nothing matches. Such a key adds nothing to the sum.
      if (r && r->nodesetval && r->nodesetval->nodeNr > 0) {
        // xmlNodeGetContent returns a newly allocated string, which the caller has to release with
        // xmlFree.
        xmlChar* v = xmlNodeGetContent(r->nodesetval->nodeTab[0]);
        sum += std::strtol(reinterpret_cast<const char*>(v), nullptr, 10);
        xmlFree(v);
      }
      xmlXPathFreeObject(r);
    }
    benchmark::DoNotOptimize(sum);
  }
  xmlXPathFreeContext(ctxt);
  xmlFreeDoc(doc);
  // One iteration goes through the whole key list, so the items are iterations times kOps.
  state.SetItemsProcessed(state.iterations() * kOps);
}

void BM_config_get_int(benchmark::State& state) {
  Kelo::xml::CConfiguration conf = loaded();
  for (auto _ : state) {
    long sum = 0;
    // The last argument is the value for a missing key; 0 leaves the sum unchanged, as a missing
    // node does in the libxml2 loop.
    for (const key_name& k : keys()) sum += conf.getInt(k.section.c_str(), k.key.c_str(), 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}

void BM_raw_xpath_put_int(benchmark::State& state) {
  const std::string& text = config_text();
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  xmlXPathContextPtr ctxt = xmlXPathNewContext(doc);
  // Counts the passes and serves as the value written, so each pass stores a number different from
  // the one the pass before it left.
  int round = 0;
  for (auto _ : state) {
    ++round;
    char value[16];
    for (const key_name& k : keys()) {
      xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(k.path.c_str()), ctxt);
      if (r && r->nodesetval && r->nodesetval->nodeNr > 0) {
        std::snprintf(value, sizeof value, "%d", round);
        // xmlNodeSetContent expects markup characters to be escaped already, which a string of
        // digits satisfies.
        xmlNodeSetContent(r->nodesetval->nodeTab[0], reinterpret_cast<const xmlChar*>(value));
      }
      xmlXPathFreeObject(r);
    }
  }
  xmlXPathFreeContext(ctxt);
  xmlFreeDoc(doc);
  state.SetItemsProcessed(state.iterations() * kOps);
}

void BM_config_put_int(benchmark::State& state) {
  Kelo::xml::CConfiguration conf = loaded();
  int round = 0;
  for (auto _ : state) {
    ++round;
    // Writes the same sequence of values to the same keys as the libxml2 loop, with the conversion
    // from int to text left to the configuration.
    for (const key_name& k : keys()) conf.putInt(k.section.c_str(), k.key.c_str(), round);
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}

// The process id keeps simultaneous runs from writing to the same file.
std::string scratch(const char* name) { return "/tmp/kelo_xml_bench_" + std::to_string(::getpid()) + name; }

void BM_raw_indented_save(benchmark::State& state) {
  const std::string& text = config_text();
  // Dropping the blanks matters here: libxml2 does not indent the children of an element that
  // already holds text nodes, so the indentation of the source would stop the formatted save from
  // adding its own.
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  const std::string path = scratch("raw.xml");
  for (auto _ : state) {
    // The call returns the number of bytes written, or -1 on failure. The file is overwritten on
    // every iteration and removed after the loop.
    if (xmlSaveFormatFileEnc(path.c_str(), doc, "UTF-8", 1) < 0) state.SkipWithError("save failed");
  }
  xmlFreeDoc(doc);
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void BM_config_indented_save(benchmark::State& state) {
  Kelo::xml::CConfiguration conf = loaded();
  const std::string path = scratch("conf.xml");
  // The configuration wants a pathname, while the narrow string is kept for std::remove below.
  const Kelo::pathname target(Kelo::from_utf8(path));
  for (auto _ : state) {
    if (!conf.saveDocument(target, nullptr)) state.SkipWithError("save failed");
  }
  std::remove(path.c_str());
  // Counts the size of the source text, as the libxml2 save does, and not the size of the file
  // written, so the two rates share one basis.
  state.SetBytesProcessed(state.iterations() * int64_t(config_text().size()));
}

BENCHMARK(BM_raw_xmlReadMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_xmlReadMemory_same_options)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_config_load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_xpath_get_int)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_config_get_int)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_xpath_put_int)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_config_put_int)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_indented_save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_config_indented_save)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The text and the key list are made on first use; calling both here keeps that work out of the
  // first benchmark that needs them.
  config_text();
  keys();
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    // The load is set against both libxml2 parses, the one with the kernel's options and the one
    // that keeps blanks, while gets, puts and the save have one reference each.
    kelo_bench::print_ratios(
        reporter, {
                      {"load 1 MB", "BM_config_load", "BM_raw_xmlReadMemory_same_options", "libxml2", 1.5},
                      {"load 1 MB (default)", "BM_config_load", "BM_raw_xmlReadMemory", "libxml2", 1.5},
                      {"10,000 gets", "BM_config_get_int", "BM_raw_xpath_get_int", "libxml2"},
                      {"10,000 puts", "BM_config_put_int", "BM_raw_xpath_put_int", "libxml2"},
                      {"indented save", "BM_config_indented_save", "BM_raw_indented_save", "libxml2"},
                  });
  });
}
