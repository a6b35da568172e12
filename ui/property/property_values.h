#pragma once
// The basic property value kinds: numbers, strings, paths and folders,
// clickable links, booleans (also nullable), integers chosen from a
// labelled list, keys chosen from a list of items, and date-times. Each has
// a constructor from its datum, a default (zero, empty or false), copy and
// assignment, and operator* to its datum.
#include <cstdint>
#include <vector>

#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "ui/property/property_value.h"

namespace Kelo {

class CKeloPropertyEditCtrl;
class CKeloPropertyComboBox;
class CKeloPropertyExchange;

// Values edited in an edit box.
class KELOVIEW_API CKeloPropertyEditValue : public CKeloPropertyValue {
 public:
  // SetTextRaw with flags 0 and extra 0.
  bool SetText(const char16_t* text) { return SetTextRaw(0, 0, text); }

  // A click opens the edit box with the caret where the user clicked; Tab
  // and F2 open it with the whole text selected.
  bool OnLButtonDown(CKeloPropertyCtrl& grid, std::uint32_t keyFlags, kwin::POINT point,
                     bool newlyActivated) override;
  bool OnKeyDown(CKeloPropertyCtrl& grid, std::uint32_t key, std::uint32_t repeat, std::uint32_t keyFlags) override;
  // Applies a changed text through validate, before_apply and after_edit.
  void OnDeactivate(CKeloPropertyCtrl& grid, bool cancel) override;
  void OnSize(CKeloPropertyCtrl& grid) override;
  // Adjusts the edit box when editing begins (number modes).
  virtual void OnBeginEdit(CKeloPropertyEditCtrl& edit);

 protected:
  void BeginEdit(CKeloPropertyCtrl& grid, bool fill, const kwin::POINT* click);
};

class KELOVIEW_API CKeloPropertyInt : public CKeloPropertyEditValue {
 public:
  void OnBeginEdit(CKeloPropertyEditCtrl& edit) override;
  CKeloPropertyInt(std::int32_t v = 0) : m_value(v) {}  // NOLINT: values convert from their datum
  std::int32_t& operator*() { return m_value; }
  const std::int32_t& operator*() const { return m_value; }
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;

 private:
  std::int32_t m_value;
};

class KELOVIEW_API CKeloPropertyUint : public CKeloPropertyEditValue {
 public:
  void OnBeginEdit(CKeloPropertyEditCtrl& edit) override;
  CKeloPropertyUint(std::uint32_t v = 0) : m_value(v) {}  // NOLINT
  std::uint32_t& operator*() { return m_value; }
  const std::uint32_t& operator*() const { return m_value; }
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;

 private:
  std::uint32_t m_value;
};

class KELOVIEW_API CKeloPropertyFloat : public CKeloPropertyEditValue {
 public:
  void OnBeginEdit(CKeloPropertyEditCtrl& edit) override;
  CKeloPropertyFloat(float v = 0) : m_value(v) {}  // NOLINT
  float& operator*() { return m_value; }
  const float& operator*() const { return m_value; }
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // Finite numbers only.
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  // Rounds through the 6-digit text.
  void Canonicalize() override;

 private:
  float m_value;
};

class KELOVIEW_API CKeloPropertyDouble : public CKeloPropertyEditValue {
 public:
  void OnBeginEdit(CKeloPropertyEditCtrl& edit) override;
  CKeloPropertyDouble(double v = 0) : m_value(v) {}  // NOLINT
  double& operator*() { return m_value; }
  const double& operator*() const { return m_value; }
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  // Rounds through the 15-digit text.
  void Canonicalize() override;

 private:
  double m_value;
};

class KELOVIEW_API CKeloPropertyString : public CKeloPropertyEditValue {
 public:
  CKeloPropertyString() = default;
  CKeloPropertyString(const CKeloString& v) : m_value(v) {}  // NOLINT
  CKeloPropertyString(const char16_t* v) : m_value(v) {}     // NOLINT
  CKeloString& operator*() { return m_value; }
  const CKeloString& operator*() const { return m_value; }
  CKeloString* operator->() { return &m_value; }
  const CKeloString* operator->() const { return &m_value; }
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  using CKeloPropertyEditValue::OnButtonClicked;
  // Applies the open edit first.
  void OnButtonClicked(CKeloPropertyCtrl& grid, std::uint32_t flags, std::int64_t extra) override;

 private:
  CKeloString m_value;
};

class CKeloPropertyPathname;

// Supplies a path instead of the file dialog when a path value has one.
class KELOVIEW_API IKeloPathNameHandler {
 public:
  virtual bool SelectPathName(CKeloPropertyPathname& value, pathname& out) = 0;

 protected:
  ~IKeloPathNameHandler() = default;
};

class KELOVIEW_API CKeloPropertyPathname : public CKeloPropertyEditValue {
 public:
  CKeloPropertyPathname() = default;
  CKeloPropertyPathname(const pathname& v) : m_value(v) {}  // NOLINT
  pathname& operator*() { return m_value; }
  const pathname& operator*() const { return m_value; }
  pathname* operator->() { return &m_value; }
  const pathname* operator->() const { return &m_value; }
  void SetHandler(IKeloPathNameHandler* handler) { m_handler = handler; }
  IKeloPathNameHandler* GetHandler() const { return m_handler; }

  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // Shortened with an ellipsis to the cell while drawn.
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const EllipsisInfo* ellipsis) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  using CKeloPropertyEditValue::OnButtonClicked;
  // The file dialog (or the handler) chooses a new path.
  void OnButtonClicked(CKeloPropertyCtrl& grid) override;

 private:
  pathname m_value;
  IKeloPathNameHandler* m_handler = nullptr;
};

class KELOVIEW_API CKeloPropertyFolder : public CKeloPropertyPathname {
 public:
  using CKeloPropertyPathname::CKeloPropertyPathname;
  using CKeloPropertyPathname::OnButtonClicked;
  // The folder browser chooses a new folder (taken without validation).
  void OnButtonClicked(CKeloPropertyCtrl& grid) override;
};

// A link: drawn underlined and opened on click when it begins with
// "http:", "https:" or "file:".
class KELOVIEW_API CKeloPropertyClickableString : public CKeloPropertyValue {
 public:
  CKeloPropertyClickableString() = default;
  CKeloPropertyClickableString(const CKeloString& v) : m_value(v) {}  // NOLINT
  CKeloPropertyClickableString(const char16_t* v) : m_value(v) {}     // NOLINT
  CKeloString& operator*() { return m_value; }
  const CKeloString& operator*() const { return m_value; }
  CKeloString* operator->() { return &m_value; }
  const CKeloString* operator->() const { return &m_value; }
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  virtual bool IsClickable() const;
  // Links are drawn underlined in the hot-light colour, show the hand
  // cursor and open on click.
  void DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                std::int64_t extra, bool focused) const override;
  bool OnSetCursor(CKeloPropertyCtrl& grid, kwin::HWND window, std::uint32_t hitTest, std::uint32_t message) override;
  bool OnLButtonDown(CKeloPropertyCtrl& grid, std::uint32_t keyFlags, kwin::POINT point,
                     bool newlyActivated) override;

 private:
  CKeloString m_value;
};

// Values edited in a drop-down list.
class KELOVIEW_API CKeloPropertyComboValue : public CKeloPropertyValue {
 public:
  // A first click only activates the row; the next opens the list.
  bool OnLButtonDown(CKeloPropertyCtrl& grid, std::uint32_t keyFlags, kwin::POINT point,
                     bool newlyActivated) override;
  // F4 opens the list.
  bool OnKeyDown(CKeloPropertyCtrl& grid, std::uint32_t key, std::uint32_t repeat, std::uint32_t keyFlags) override;
  void OnDeactivate(CKeloPropertyCtrl& grid, bool cancel) override;
  bool IsDescendants(const CKeloPropertyCtrl& grid, kwin::HWND window) const override;
  void OnSize(CKeloPropertyCtrl& grid) override;
  // The drop button beside the text while the row is focused.
  void DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                std::int64_t extra, bool focused) const override;
  // Fills the box (apply false) or applies the chosen entry's data through
  // validate, before_apply and after_edit; true when the value changed.
  virtual bool do_exchange(CKeloPropertyCtrl& grid, bool apply, CKeloPropertyComboBox* box, std::int64_t data) = 0;
  // An entry was chosen in the list.
  virtual void OnComboCloseup(CKeloPropertyCtrl& grid);

 protected:
  // The open box, or a new one over the active cell (null on failure).
  CKeloPropertyComboBox* BeginEdit(CKeloPropertyCtrl& grid);
};

class KELOVIEW_API CKeloPropertyBool : public CKeloPropertyComboValue {
 public:
  CKeloPropertyBool(bool v = false) : m_value(v) {}  // NOLINT
  bool& operator*() { return m_value; }
  const bool& operator*() const { return m_value; }
  // "True" or "False".
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // The label of the value from the row's table, or "True"/"False".
  const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // "true" or "false" in any letter case.
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;

  bool do_exchange(CKeloPropertyCtrl& grid, bool apply, CKeloPropertyComboBox* box, std::int64_t data) override;

  // The labels of true and false for a row's extra word.
  static void Labels(std::int64_t extra, CKeloString& trueLabel, CKeloString& falseLabel);

 protected:
  bool m_value;
};

// A value of Base that may also have no value (when nullable).
template <class Base>
class CKeloPropertyNullableT : public Base {
 public:
  CKeloPropertyNullableT() : Base(), m_hasValue(true), m_nullable(true) {}
  CKeloPropertyNullableT(bool v, bool hasValue, bool nullable) : Base(v), m_hasValue(hasValue), m_nullable(nullable) {}
  void set_value(bool v) {
    **this = v;
    m_hasValue = true;
  }
  void set_null() {
    **this = false;
    m_hasValue = false;
  }
  bool has_value() const { return m_hasValue; }
  bool nullable() const { return m_nullable; }
  void set_nullable(bool nullable) { m_nullable = nullable; }
  bool value(bool defaultValue) const { return m_hasValue ? **this : defaultValue; }

 protected:
  bool m_hasValue;
  bool m_nullable;
};

class KELOVIEW_API CKeloPropertyNullableBool : public CKeloPropertyNullableT<CKeloPropertyBool> {
 public:
  using CKeloPropertyNullableT::CKeloPropertyNullableT;
  // Empty without a value.
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // When nullable, a missing or blank text clears the value.
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  bool do_exchange(CKeloPropertyCtrl& grid, bool apply, CKeloPropertyComboBox* box, std::int64_t data) override;
};

class KELOVIEW_API CKeloPropertySelectableInt : public CKeloPropertyComboValue {
 public:
  CKeloPropertySelectableInt(std::int32_t v = 0) : m_value(v) {}  // NOLINT
  std::int32_t& operator*() { return m_value; }
  const std::int32_t& operator*() const { return m_value; }
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // The label from the row's table (a KeloPropertyLabelTable); empty when none.
  const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  bool do_exchange(CKeloPropertyCtrl& grid, bool apply, CKeloPropertyComboBox* box, std::int64_t data) override;
  // How many entries the list offers; -1: all.
  virtual int GetLimitCount() const { return -1; }

 private:
  std::int32_t m_value;
};

class KELOVIEW_API CKeloPropertyListItem {
 public:
  CKeloPropertyListItem() = default;
  CKeloPropertyListItem(const CKeloString& key, const CKeloString& label) : m_key(key), m_label(label) {}
  const CKeloString& key() const { return m_key; }
  const CKeloString& label() const { return m_label; }
  // The label, or the key when the label is empty.
  const CKeloString& shown() const { return m_label.IsEmpty() ? m_key : m_label; }

 private:
  CKeloString m_key;
  CKeloString m_label;
};

class KELOVIEW_API CKeloPropertyList : public CKeloPropertyComboValue {
 public:
  CKeloPropertyList() = default;
  CKeloPropertyList(const CKeloString& key, const std::vector<CKeloPropertyListItem>* items)
      : m_value(key), m_items(items) {}
  CKeloString& operator*() { return m_value; }
  const CKeloString& operator*() const { return m_value; }
  CKeloString* operator->() { return &m_value; }
  const CKeloString* operator->() const { return &m_value; }
  void SetItems(const std::vector<CKeloPropertyListItem>* items) { m_items = items; }

  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // The shown text of the first item whose key is the datum; empty when none.
  const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  bool do_exchange(CKeloPropertyCtrl& grid, bool apply, CKeloPropertyComboBox* box, std::int64_t data) override;

  // The items offered: the vector, or when it is null or empty the array in
  // the row's extra word (ended by an item with an empty key).
  std::vector<const CKeloPropertyListItem*> Items(std::int64_t extra) const;

 private:
  CKeloString m_value;
  const std::vector<CKeloPropertyListItem>* m_items = nullptr;
};

// A time (milliseconds, Kelo::systime); the row's low four bits choose the
// format of its user text and editor.
class KELOVIEW_API CKeloPropertyDateTime : public CKeloPropertyValue {
 public:
  CKeloPropertyDateTime() = default;
  CKeloPropertyDateTime(systime v) : m_value(v) {}  // NOLINT
  systime& operator*() { return m_value; }
  const systime& operator*() const { return m_value; }
  systime* operator->() { return &m_value; }
  const systime* operator->() const { return &m_value; }

  // Milliseconds as a decimal number.
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // A decimal number of milliseconds, not negative.
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  // A click or Tab opens the date-time picker.
  bool OnLButtonDown(CKeloPropertyCtrl& grid, std::uint32_t keyFlags, kwin::POINT point,
                     bool newlyActivated) override;
  bool OnKeyDown(CKeloPropertyCtrl& grid, std::uint32_t key, std::uint32_t repeat, std::uint32_t keyFlags) override;
  // Applies the picker's time, truncated to the format, when it changed.
  void OnDeactivate(CKeloPropertyCtrl& grid, bool cancel) override;
  void OnSize(CKeloPropertyCtrl& grid) override;

  // The user text of a time in a format (0 to 15).
  static CKeloString FormatText(unsigned format, systime value);
  // Truncates a time to what a format shows (milliseconds always dropped).
  static systime format_systime(unsigned format, systime value);
  // Limits the open picker's hour field from a hook's OnPropBeforeEdit;
  // false when the exchange has no picker.
  static bool SetMaxHours(const CKeloPropertyExchange& px, int hours);

 private:
  bool BeginEdit(CKeloPropertyCtrl& grid);

 public:

 private:
  systime m_value;
};

}  // namespace Kelo
