/*
 * Walks an item's property map to save, load, export and canonicalise its values. Each walk runs
 * up to the row of offset -1, skips rows by their flags and hands the rest to the value that
 * ValueOf finds. GetPropertyMap is virtual, so these base methods work on a derived class's rows.
 * The static helpers at the end build such a map at run time: add or copy rows first, then finish
 * it.
 */
#include "ui/property/property_item.h"

#include <algorithm>

#include "kernel/foundation/csv_file.h"
#include "kernel/xml/resource_mgr.h"

namespace Kelo {

const Kelo_PROPERTY_MAP_ENTRY CKeloPropertyItemImpl::_PropertyEntries[] = {KELO_PROPERTY_MAP_END};
const Kelo_PROPERTY_MAP CKeloPropertyItemImpl::_PropertyMap = {CKeloPropertyItemImpl::_PropertyEntries};

CKeloPropertyItemImpl::~CKeloPropertyItemImpl() = default;

void CKeloPropertyItemImpl::OnPropBeforeEdit(const CKeloPropertyExchange&) {}
void CKeloPropertyItemImpl::OnPropAfterEdit(const CKeloPropertyExchange&) {}
void CKeloPropertyItemImpl::OnPropBeforeApply(const CKeloPropertyExchange&) {}
bool CKeloPropertyItemImpl::OnPropValidate(const CKeloPropertyExchange&) { return true; }
void CKeloPropertyItemImpl::OnPropClicked(const CKeloPropertyExchange&) {}
const char16_t* CKeloPropertyItemImpl::OnPropContextMenu() const { return nullptr; }
void CKeloPropertyItemImpl::OnPropBeforePopupContextMenu(kwin::CMenu&) {}
bool CKeloPropertyItemImpl::OnPropDblClk() { return false; }
bool CKeloPropertyItemImpl::OnBeginDrag() { return false; }
std::uint32_t CKeloPropertyItemImpl::OnDragMove(KeloDragInfo&) { return 0; }
bool CKeloPropertyItemImpl::OnDrop(KeloDragInfo&) { return false; }
bool CKeloPropertyItemImpl::OnPropIsVisible(const CKeloPropertyExchange&) { return true; }
bool CKeloPropertyItemImpl::OnPropIsEnabled(const CKeloPropertyExchange&) { return true; }
const Kelo_PROPERTY_MAP& CKeloPropertyItemImpl::GetPropertyMap() const { return _PropertyMap; }

CKeloPropertyValue* CKeloPropertyItemImpl::ValueOf(const Kelo_PROPERTY_MAP_ENTRY& row) const {
  // A negative offset is a value outside the item (a run-time row may name one).
  if (row.offset == -1 || (row.flags & PROP_CAPTION)) return nullptr;
  // Offsets count from this base object, so rows made with offsetof fit only when it lies at the
  // start of the derived class.
  auto* base = reinterpret_cast<char*>(const_cast<CKeloPropertyItemImpl*>(this));
  return reinterpret_cast<CKeloPropertyValue*>(base + row.offset);
}

dom::node CKeloPropertyItemImpl::Save(const dom::document& doc, const dom::node& parent) const {
  dom::node element = doc.create_element(TagName());
  const dom::attribute_map attributes = element.attributes();
  for (const Kelo_PROPERTY_MAP_ENTRY* row = GetPropertyMap().entries; row->offset != -1; ++row) {
    if (row->flags & (PROP_CAPTION | PROP_NO_SAVE)) continue;
    ValueOf(*row)->Save(doc, element, attributes, row->name, row->flags, row->extra);
  }
  // Appended last, so a DOM failure part way through the values leaves parent without a
  // half-filled element.
  parent.append_child(element);
  return element;
}

bool CKeloPropertyItemImpl::Load(const dom::node& element) {
  const dom::attribute_map attributes = element.attributes();
  for (const Kelo_PROPERTY_MAP_ENTRY* row = GetPropertyMap().entries; row->offset != -1; ++row) {
    if (row->flags & (PROP_CAPTION | PROP_NO_LOAD)) continue;
    ValueOf(*row)->Load(element, attributes, row->name, row->flags, row->extra);
  }
  return true;
}

void CKeloPropertyItemImpl::SaveCSV(csv_file_writer& writer) const {
  for (const Kelo_PROPERTY_MAP_ENTRY* row = GetPropertyMap().entries; row->offset != -1; ++row) {
    if (row->flags & PROP_CAPTION) continue;
    // PROP_CSV_ALWAYS beats the three other flags: 0x10000000 (hidden) is left out, 0x10800000
    // goes on to the visibility hook.
    if (!(row->flags & PROP_CSV_ALWAYS) && (row->flags & (PROP_HIDDEN | PROP_NO_SAVE | PROP_NO_CSV))) continue;
    const CKeloPropertyValue* value = ValueOf(*row);
    // The hook can still drop a row marked PROP_CSV_ALWAYS. It gets a plain exchange, from which
    // PX_GetValue reads nothing.
    if (!const_cast<CKeloPropertyItemImpl*>(this)->OnPropIsVisible(CKeloPropertyExchange(*value))) continue;
    const CKeloString label = row->resource ? row->resource->getString(row->id) : CKeloString();
    value->SaveCSV(writer, label.GetString(), row->flags, row->extra, true);
  }
}

// Touches only values that are both loaded and saved; either flag alone exempts one.
void CKeloPropertyItemImpl::Canonicalize() {
  for (const Kelo_PROPERTY_MAP_ENTRY* row = GetPropertyMap().entries; row->offset != -1; ++row)
    if (!(row->flags & (PROP_CAPTION | PROP_NO_LOAD | PROP_NO_SAVE))) ValueOf(*row)->Canonicalize();
}

void CKeloPropertyItemImpl::_AddPropertyMapEntry(const CKeloPropertyItemImpl* item,
                                                 std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows,
                                                 const CKeloPropertyValue& value, const char16_t* name,
                                                 std::uint32_t id, std::uint32_t flags, std::int64_t extra,
                                                 const resource_mgr* resource) {
  // For a member this is the same in every object of the class; for a value outside the item it
  // holds only for this pair of objects.
  const std::int64_t offset =
      reinterpret_cast<const char*>(&value) - reinterpret_cast<const char*>(item);
  rows.push_back({offset, name, id, flags, extra, resource});
}

void CKeloPropertyItemImpl::_AddGroupMapEntry(const CKeloPropertyItemImpl*, std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows,
                                              std::uint32_t id, const resource_mgr* resource) {
  // Offset 0 keeps the walks from ending here, and the caption flag makes them skip the row before
  // it is taken for a value.
  rows.push_back({0, nullptr, id, PROP_GROUP_ROW, 0, resource});
}

void CKeloPropertyItemImpl::_CopyPropertyMapEntries(std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows,
                                                    const Kelo_PROPERTY_MAP_ENTRY* first) {
  // The terminator stays behind, so several maps can be copied one after another.
  for (const Kelo_PROPERTY_MAP_ENTRY* row = first; row && row->offset != -1; ++row) rows.push_back(*row);
}

void CKeloPropertyItemImpl::_FinishPropertyMapEntry(Kelo_PROPERTY_MAP& map, std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows) {
  // A terminator left among the rows would cut the map short: offsets 8, -1, 24 become 8, 24, -1.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Kelo_PROPERTY_MAP_ENTRY& r) { return r.offset == -1; }),
             rows.end());
  rows.push_back(KELO_PROPERTY_MAP_END);
  // The map borrows the vector's storage, so rows must outlive it, and adding rows means finishing
  // again.
  map.entries = rows.data();
}

}  // namespace Kelo
