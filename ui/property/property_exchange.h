#pragma once
// Kelo::CKeloPropertyExchange: what an item's hooks receive. It names the
// value concerned; the derived exchanges of an edit step also carry the
// in-place editor and the pending new value, which the PX_GetValue
// functions read into a separate value object before the change is applied.
#include <cstdint>

#include "kernel/foundation/systime.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloPropertyValue;
class CKeloPropertyInt;
class CKeloPropertyUint;
class CKeloPropertyFloat;
class CKeloPropertyDouble;
class CKeloPropertyString;
class CKeloPropertyPathname;
class CKeloPropertyBool;
class CKeloPropertySelectableInt;
class CKeloPropertyDateTime;
class CKeloPropertyEditCtrl;
class CKeloPropertyComboBox;
class CKeloPropertyDateTimeCtrl;

// Thrown by a hook (through fail) to reject an edit.
class KELOVIEW_API CKeloPropException {};

class KELOVIEW_API CKeloPropertyExchange {
 public:
  explicit CKeloPropertyExchange(const CKeloPropertyValue& value) : m_value(&value) {}
  CKeloPropertyExchange(const CKeloPropertyExchange&) = default;
  CKeloPropertyExchange& operator=(const CKeloPropertyExchange&) = default;
  virtual ~CKeloPropertyExchange();

  // True for that very value object (not for an equal one).
  bool operator()(const CKeloPropertyValue& value) const { return &value == m_value; }
  [[noreturn]] void fail() const;
  const CKeloPropertyValue* value() const { return m_value; }

 private:
  const CKeloPropertyValue* m_value;
};

// An edit box step: the box while editing begins, the new text while a
// change is applied (else null).
class KELOVIEW_API CKeloPropertyExchangeEdit : public CKeloPropertyExchange {
 public:
  CKeloPropertyExchangeEdit(const CKeloPropertyValue& value, CKeloPropertyEditCtrl* edit, const char16_t* text)
      : CKeloPropertyExchange(value), m_edit(edit), m_text(text) {}
  ~CKeloPropertyExchangeEdit() override;
  CKeloPropertyEditCtrl* edit() const { return m_edit; }
  const char16_t* text() const { return m_text; }

 private:
  CKeloPropertyEditCtrl* m_edit;
  const char16_t* m_text;
};

// A drop-down list step: the box, and the chosen entry's data (0 while the
// list is filled).
class KELOVIEW_API CKeloPropertyExchangeCombo : public CKeloPropertyExchange {
 public:
  CKeloPropertyExchangeCombo(const CKeloPropertyValue& value, CKeloPropertyComboBox* box, std::int64_t data)
      : CKeloPropertyExchange(value), m_box(box), m_data(data) {}
  ~CKeloPropertyExchangeCombo() override;
  CKeloPropertyComboBox* box() const { return m_box; }
  std::int64_t data() const { return m_data; }

 private:
  CKeloPropertyComboBox* m_box;
  std::int64_t m_data;
};

// The same for selectable integers: the data is the chosen integer.
class KELOVIEW_API CKeloPropertySIExchangeCombo : public CKeloPropertyExchange {
 public:
  CKeloPropertySIExchangeCombo(const CKeloPropertyValue& value, CKeloPropertyComboBox* box, std::int64_t data)
      : CKeloPropertyExchange(value), m_box(box), m_data(data) {}
  ~CKeloPropertySIExchangeCombo() override;
  CKeloPropertyComboBox* box() const { return m_box; }
  std::int64_t data() const { return m_data; }

 private:
  CKeloPropertyComboBox* m_box;
  std::int64_t m_data;
};

// A date-time step: the editor while editing begins, the new time while a
// change is applied (else null).
class KELOVIEW_API CKeloPropertyExchangeDateTime : public CKeloPropertyExchange {
 public:
  CKeloPropertyExchangeDateTime(const CKeloPropertyValue& value, CKeloPropertyDateTimeCtrl* editor,
                                const systime* time)
      : CKeloPropertyExchange(value), m_editor(editor), m_time(time) {}
  ~CKeloPropertyExchangeDateTime() override;
  CKeloPropertyDateTimeCtrl* editor() const { return m_editor; }
  const systime* time() const { return m_time; }

 private:
  CKeloPropertyDateTimeCtrl* m_editor;
  const systime* m_time;
};

// The pending value of an exchange into out; false (out unchanged) when the
// exchange carries none of that kind.
KELOVIEW_API bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyInt& out);
KELOVIEW_API bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyUint& out);
KELOVIEW_API bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyFloat& out);
KELOVIEW_API bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyDouble& out);
KELOVIEW_API bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyString& out);
KELOVIEW_API bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyPathname& out);
KELOVIEW_API bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyBool& out);
KELOVIEW_API bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertySelectableInt& out);
KELOVIEW_API bool PX_GetValue(const CKeloPropertyExchange& px, CKeloPropertyDateTime& out);
KELOVIEW_API CKeloPropertyEditCtrl* PX_GetEdit(const CKeloPropertyExchange& px);

}  // namespace Kelo
