// An item loaded from the element of a document read from outside bytes:
// every value kind parses its attribute or keeps its value, then the item
// is saved, exported to nowhere and canonicalised without fault.
#include <cstddef>
#include <cstdint>

#include "kernel/dom/dom.h"
#include "ui/property/property_item.h"

namespace {

// Carries values of several property kinds through a whole round trip. The map ties each member to
// an attribute name, so the item's Load, Canonicalize and Save need no code per kind here. The
// entry point parses the input, loads the root element, reads the values as text, saves them into
// a new document and parses the written bytes once more.
class fuzz_item : public Kelo::CKeloPropertyItemImpl {
 public:
  const char16_t* TagName() const override { return u"Item"; }
  Kelo::CKeloPropertyInt i;
  Kelo::CKeloPropertyUint u;
  Kelo::CKeloPropertyFloat f;
  Kelo::CKeloPropertyDouble d;
  Kelo::CKeloPropertyString s;
  Kelo::CKeloPropertyPathname p;
  Kelo::CKeloPropertyClickableString c;
  Kelo::CKeloPropertyBool b;
  Kelo::CKeloPropertyNullableBool n;
  Kelo::CKeloPropertySelectableInt si;
  Kelo::CKeloPropertyList l;
  Kelo::CKeloPropertyDateTime t;
  KELO_DECLARE_PROPERTY_MAP()
};

// The last row has a null label and is left out of the count: table gives 2, for low and high.
const Kelo::KeloPropertyLabelText levels[] = {{0, u"low"}, {1, u"high"}, {0, nullptr}};
const Kelo::KeloPropertyLabelTable table{2, nullptr, levels};
// No count goes with this array, so its empty last entry is what marks the end.
const Kelo::CKeloPropertyListItem keys[] = {{u"k", u"K"}, {}};

}  // namespace

KELO_BEGIN_PROPERTY_MAP(fuzz_item)
KELO_PROPERTY_ENTRY(fuzz_item, i, u"i", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, u, u"u", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, f, u"f", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, d, u"d", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, s, u"s", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, p, u"p", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, c, u"c", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, b, u"b", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, n, u"n", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, si, u"si", 0, 0, &table, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, l, u"l", 0, 0, keys, nullptr),
KELO_PROPERTY_ENTRY(fuzz_item, t, u"t", 0, 5, 0, nullptr),
KELO_END_PROPERTY_MAP(fuzz_item)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::dom::document doc = Kelo::dom::document::create();
  if (!doc.load_memory(data, size)) return 0;
  const Kelo::dom::node root = doc.root_element();
  if (!root) return 0;
  // A new item for each run, so a value kept from one input cannot carry over into the next.
  fuzz_item item;
  item.Load(root);
  item.Canonicalize();
  CKeloString text;
  // The map ends with a row whose offset is -1. GetText gets the row's own flags and extra, such
  // as table for si.
  for (const Kelo::Kelo_PROPERTY_MAP_ENTRY* row = item.GetPropertyMap().entries; row->offset != -1; ++row)
    item.ValueOf(*row)->GetText(row->flags, row->extra, text);
  Kelo::dom::document out = Kelo::dom::document::create();
  Kelo::dom::node parent = out.create_element(u"items");
  out.as_node().append_child(parent);
  item.Save(out, parent);
  const std::string bytes = out.to_indented_utf8();
  Kelo::dom::document again = Kelo::dom::document::create();
  // What was saved always loads again.
  if (!again.load_memory(bytes.data(), bytes.size())) __builtin_trap();
  return 0;
}
