/*
 * Reads the pending new value out of an exchange for a hook that wants to check it. The type of
 * the value object picks the PX_GetValue overload, and a dynamic_cast then tells whether the
 * exchange is of the matching kind, so asking for a kind that does not fit just gives false.
 * Numbers, strings and paths share one route through their text.
 */
#include "ui/property/property_exchange.h"

#include "ui/property/property_values.h"

namespace Kelo {

// Defining the virtual destructors here gives GCC and Clang one place to emit the vtables and type
// information that the dynamic_casts below read.
CKeloPropertyExchange::~CKeloPropertyExchange() = default;
CKeloPropertyExchangeEdit::~CKeloPropertyExchangeEdit() = default;
CKeloPropertyExchangeCombo::~CKeloPropertyExchangeCombo() = default;
CKeloPropertySIExchangeCombo::~CKeloPropertySIExchangeCombo() = default;
CKeloPropertyExchangeDateTime::~CKeloPropertyExchangeDateTime() = default;

void CKeloPropertyExchange::fail() const { throw CKeloPropException(); }

namespace {

bool from_edit_text(const CKeloPropertyExchange& px, CKeloPropertyEditValue& out) {
  const auto* edit = dynamic_cast<const CKeloPropertyExchangeEdit*>(&px);
  if (!edit || !edit->text()) return false;
  return out.SetTextRaw(0, 0, edit->text());
}

}  // namespace

bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyInt& out) { return from_edit_text(px, out); }
bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyUint& out) { return from_edit_text(px, out); }
bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyFloat& out) { return from_edit_text(px, out); }
bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyDouble& out) { return from_edit_text(px, out); }
bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyString& out) { return from_edit_text(px, out); }
bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyPathname& out) { return from_edit_text(px, out); }

// Nonzero data is true: 2 gives true, and the 0 of a list still being filled gives false with a
// successful return.
bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyBool& out) {
  const auto* combo = dynamic_cast<const CKeloPropertyExchangeCombo*>(&px);
  if (!combo) return false;
  *out = combo->data() != 0;
  return true;
}

// The two combo exchanges are siblings, so this cast rejects the one read for booleans, and the
// cast above rejects this one.
bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertySelectableInt& out) {
  const auto* combo = dynamic_cast<const CKeloPropertySIExchangeCombo*>(&px);
  if (!combo) return false;
  *out = static_cast<std::int32_t>(combo->data());
  return true;
}

bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyDateTime& out) {
  const auto* dt = dynamic_cast<const CKeloPropertyExchangeDateTime*>(&px);
  if (!dt || !dt->time()) return false;
  *out = *dt->time();
  return true;
}

CKeloPropertyEditCtrl* PX_GetEdit(const CKeloPropertyExchange& px) {
  const auto* edit = dynamic_cast<const CKeloPropertyExchangeEdit*>(&px);
  return edit ? edit->edit() : nullptr;
}

}  // namespace Kelo
