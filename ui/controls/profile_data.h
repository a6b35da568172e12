#pragma once
// Profile-bound values: a settings page edits a path setting in a copy,
// checks it, lets the user browse for it and writes it back to the variable
// it is bound to.
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/window.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloProfileData {
 public:
  CKeloProfileData(const CKeloProfileData&) = default;
  CKeloProfileData& operator=(const CKeloProfileData&) = delete;

  // May the value be applied (messages say why not).
  virtual bool Verify() const = 0;
  // True when the user chose a new value.
  virtual bool Browse(kwin::CWnd* parent) = 0;
  virtual void Apply() { *m_bound = m_value; }
  virtual const pathname& Value() const { return m_value; }
  // Blanks before and after the path are dropped.
  virtual void SetValue(const pathname& value);
  virtual void InitValue() { m_value = *m_bound; }
  virtual ~CKeloProfileData() = 0;

  bool IsReadOnly() const { return m_readOnly; }
  const CKeloString& Name() const { return m_name; }
  // The row label: a text id of the registering module's resources.
  unsigned LabelId() const { return m_id; }
  const resource_mgr* LabelResources() const { return m_mgr; }

 protected:
  CKeloProfileData(unsigned id, const resource_mgr& mgr, pathname& bound, bool readOnly);
  bool Unchanged() const { return m_value == *m_bound; }

  CKeloString m_name;
  unsigned m_id;
  const resource_mgr* m_mgr;
  pathname m_value;
  pathname* m_bound;
  bool m_readOnly;
};

// A folder setting.
class KELOVIEW_API CKeloFolderData : public CKeloProfileData {
 public:
  CKeloFolderData(unsigned id, const resource_mgr& mgr, pathname& bound, bool readOnly)
      : CKeloProfileData(id, mgr, bound, readOnly) {}
  bool Verify() const override;
  bool Browse(kwin::CWnd* parent) override;
};

// A file setting with the file dialog's filter.
class KELOVIEW_API CKeloPathData : public CKeloProfileData {
 public:
  CKeloPathData(unsigned id, const resource_mgr& mgr, pathname& bound, const CKeloString& filter, bool readOnly)
      : CKeloProfileData(id, mgr, bound, readOnly), m_filter(filter) {}
  bool Verify() const override;
  bool Browse(kwin::CWnd* parent) override;

 private:
  CKeloString m_filter;
};

}  // namespace Kelo
