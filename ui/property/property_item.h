#pragma once
// Kelo::CKeloPropertyItemImpl: the base of every object the user interface
// shows and edits as a list of named values. The values are members of the
// derived class, described once in a static property map (property_map.h)
// that drives the property grid, saving as one XML element whose attributes
// are the values, loading it back, canonicalising and CSV export. Hooks let
// an item validate and follow edits, answer button clicks and decide which
// rows are visible and enabled; views that list items use the context-menu,
// double-click and drag hooks.
#include <cstdint>
#include <vector>

#include "kernel/dom/dom.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"
#include "ui/property/property_exchange.h"
#include "ui/property/property_map.h"
#include "ui/property/property_values.h"

namespace kwin {
class CMenu;
}

namespace Kelo {

class csv_file_writer;
class resource_mgr;
struct KeloDragInfo;

class KELOVIEW_API CKeloPropertyItemImpl : public reference_counter_impl<CKeloPropertyItemImpl> {
 public:
  // Marks an item that is not owned through references: taking one leaves
  // it uncounted and a release never deletes it.
  struct not_counted_t {};
  static constexpr not_counted_t not_counted{};

  virtual ~CKeloPropertyItemImpl();

  const CKeloString& Name() const { return *m_name; }
  void Rename(const CKeloString& name) { *m_name = name; }

  // Edit hooks, called by the grid and the values.
  virtual void OnPropBeforeEdit(const CKeloPropertyExchange& px);
  virtual void OnPropAfterEdit(const CKeloPropertyExchange& px);
  virtual void OnPropBeforeApply(const CKeloPropertyExchange& px);
  virtual bool OnPropValidate(const CKeloPropertyExchange& px);
  virtual void OnPropClicked(const CKeloPropertyExchange& px);
  // Hooks of the views that list items.
  virtual const char16_t* OnPropContextMenu() const;
  virtual void OnPropBeforePopupContextMenu(kwin::CMenu& menu);
  virtual bool OnPropDblClk();
  virtual bool OnBeginDrag();
  virtual std::uint32_t OnDragMove(KeloDragInfo& info);
  virtual bool OnDrop(KeloDragInfo& info);

  // The XML element name of the class.
  virtual const char16_t* TagName() const = 0;
  // Appends an element named TagName with one attribute per saved value, in
  // map order, and returns it. DOM failures throw dom::dom_error.
  virtual dom::node Save(const dom::document& doc, const dom::node& parent) const;
  // One line per exported value: label, separator, user text.
  virtual void SaveCSV(csv_file_writer& writer) const;
  // Reads the values from the element's attributes; a missing or unparsable
  // attribute leaves its value. The element's name is not checked.
  virtual bool Load(const dom::node& element);
  // Rounds numbers through their text form.
  virtual void Canonicalize();
  virtual bool OnPropIsVisible(const CKeloPropertyExchange& px);
  virtual bool OnPropIsEnabled(const CKeloPropertyExchange& px);
  virtual const Kelo_PROPERTY_MAP& GetPropertyMap() const;

  // The value a map row names in this item (null for caption rows).
  CKeloPropertyValue* ValueOf(const Kelo_PROPERTY_MAP_ENTRY& row) const;

  // Maps built at run time: each appends to rows.
  static void _AddPropertyMapEntry(const CKeloPropertyItemImpl* item, std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows,
                                   const CKeloPropertyValue& value, const char16_t* name, std::uint32_t id,
                                   std::uint32_t flags, std::int64_t extra, const resource_mgr* resource);
  static void _AddGroupMapEntry(const CKeloPropertyItemImpl* item, std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows,
                                std::uint32_t id, const resource_mgr* resource);
  // Copies another map's rows up to its terminator.
  static void _CopyPropertyMapEntries(std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows,
                                      const Kelo_PROPERTY_MAP_ENTRY* first);
  // Drops rows of offset -1, appends the terminator and points map at rows.
  static void _FinishPropertyMapEntry(Kelo_PROPERTY_MAP& map, std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows);

 protected:
  CKeloPropertyItemImpl() = default;
  explicit CKeloPropertyItemImpl(const CKeloString& name) : m_name(name) {}
  CKeloPropertyItemImpl(const CKeloString& name, not_counted_t)
      : reference_counter_impl<CKeloPropertyItemImpl>(true), m_name(name) {}

  CKeloPropertyString m_name;

 private:
  static const Kelo_PROPERTY_MAP_ENTRY _PropertyEntries[];
  static const Kelo_PROPERTY_MAP _PropertyMap;
};

}  // namespace Kelo
