#pragma once
// Kelo::CKeloPropertyItemImpl: the base of every item the property grid can
// show. So far the part its derived items rely on: the interlocked reference
// count that Kelo::intrusive_ptr holds and the tag name; the property maps,
// saving and loading come with the property grid.
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloPropertyItemImpl : public reference_counter_impl<CKeloPropertyItemImpl> {
 public:
  virtual ~CKeloPropertyItemImpl();

  // The item's element name; the base gives its tag-name value.
  virtual const char16_t* TagName() const;

 protected:
  CKeloPropertyItemImpl() = default;

  CKeloString m_tagName;  // empty unless an item sets it
};

}  // namespace Kelo
