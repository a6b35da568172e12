#pragma once
// Kelo::CKeloNumericInputDialog: asks for one or more numbers described by
// an IInputInfo. The template's first row (label, edit box, unit) is cloned
// for every further number and the rows are stacked; OK is enabled only
// while every text is valid, and a preview check box lets the description
// follow the texts while the user types. A caller may bring a template of
// its own instead (ICustomTemplateInfo); then nothing is built or moved.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/parse.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/std_controls.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"

namespace Kelo {

// A dialog template: the module that holds it and its id.
struct CResourceId {
  const void* instance = nullptr;
  unsigned id = 0;
};

class KELOVIEW_API CKeloNumericInputDialog : public CKeloDialog {
 public:
  enum : unsigned {
    IDD = 2021,
    IDC_LABEL0 = 3113,
    IDC_EDIT0 = 3060,
    IDC_UNIT0 = 3076,
    IDC_PREVIEW = 3080,
  };
  // Edit filter flags derived for an item (see edit_filter.h).
  enum : std::uint32_t {
    kFlagsDerived = 0xFFFFFFFFu,
    kNumberFlags = 0x10000000u,
    kRealNumberFlags = 0x10060000u,
    kSignFlag = 0x10000u,
  };

  class IInputInfo {
   public:
    virtual CKeloString Caption() = 0;
    virtual unsigned ItemCount() const = 0;
    virtual bool IsPreviewEnabled() const = 0;
    virtual bool InitialPreview() const = 0;
    virtual CKeloString ItemLabel(unsigned index) = 0;
    virtual CKeloString UnitLabel(unsigned index) = 0;
    // Digits the edit box takes; 0: no limit.
    virtual int MaxLength(unsigned index) const = 0;
    virtual int Precision(unsigned index) const = 0;
    virtual CKeloString InitialValue(unsigned index) = 0;
    virtual bool IsInteger(unsigned index) const = 0;
    virtual bool IsSigned(unsigned index) const = 0;
    // The preview: every text is valid and the check box is checked.
    virtual void OnValueChanged() = 0;
    // final: the user pressed OK; false while typing.
    virtual bool OnValidate(const CKeloString* values, unsigned count, bool final) const = 0;
    virtual std::uint32_t GetEditFlags(unsigned index) const = 0;

   protected:
    ~IInputInfo() = default;
  };

  // The description over stored data.
  class KELOVIEW_API CInputInfoAdapter : public IInputInfo {
   public:
    struct Item {
      CKeloString label;
      CKeloString unit;
      CKeloString initial;
      std::int32_t maxLength = 0;
      std::int32_t precision = 0;
      std::uint32_t editFlags = kFlagsDerived;
      bool isInteger = true;
      bool isSigned = true;
    };

    explicit CInputInfoAdapter(unsigned count);
    virtual ~CInputInfoAdapter() = default;
    CInputInfoAdapter(const CInputInfoAdapter&) = default;
    CInputInfoAdapter(CInputInfoAdapter&&) = default;
    CInputInfoAdapter& operator=(const CInputInfoAdapter&) = default;
    CInputInfoAdapter& operator=(CInputInfoAdapter&&) = default;

    CKeloString Caption() override { return m_caption; }
    unsigned ItemCount() const override { return m_itemCount; }
    bool IsPreviewEnabled() const override { return m_previewEnabled; }
    bool InitialPreview() const override { return m_initialPreview; }
    CKeloString ItemLabel(unsigned index) override { return m_items.at(index).label; }
    CKeloString UnitLabel(unsigned index) override { return m_items.at(index).unit; }
    int MaxLength(unsigned index) const override { return m_items.at(index).maxLength; }
    int Precision(unsigned index) const override { return m_items.at(index).precision; }
    CKeloString InitialValue(unsigned index) override { return m_items.at(index).initial; }
    bool IsInteger(unsigned index) const override { return m_items.at(index).isInteger; }
    bool IsSigned(unsigned index) const override { return m_items.at(index).isSigned; }
    void OnValueChanged() override {}
    // Every item in order; false at the first that fails.
    bool OnValidate(const CKeloString* values, unsigned count, bool final) const override;
    std::uint32_t GetEditFlags(unsigned index) const override;
    // One item's text: a whole number of the item's kind.
    virtual bool OnValidate(unsigned index, const CKeloString& value, bool final) const;

    CKeloString m_caption;
    bool m_previewEnabled = false;
    bool m_initialPreview = false;
    std::vector<Item> m_items;
    std::uint32_t m_itemCount;
  };

  // One number of type T; the range [minimum, maximum] holds only when the
  // maximum is at least the minimum.
  template <class T>
  class CInputRangeInfo : public CInputInfoAdapter {
   public:
    explicit CInputRangeInfo(T minimum = T(1), T maximum = T(0))
        : CInputInfoAdapter(1), m_min(minimum), m_max(maximum) {}
    using CInputInfoAdapter::OnValidate;
    bool OnValidate(unsigned, const CKeloString& value, bool) const override {
      T v;
      if (!parse_number(value.GetString(), v)) return false;
      return !(m_max >= m_min) || (v >= m_min && v <= m_max);
    }
    T m_min;
    T m_max;
  };

  class KELOVIEW_API CInputIntInfo : public CInputRangeInfo<int> {
   public:
    explicit CInputIntInfo(int value = 0, int minimum = 1, int maximum = 0);
  };
  class KELOVIEW_API CInputUIntInfo : public CInputRangeInfo<unsigned int> {
   public:
    explicit CInputUIntInfo(unsigned value = 0, unsigned minimum = 1, unsigned maximum = 0);
  };
  class KELOVIEW_API CInputDoubleInfo : public CInputRangeInfo<double> {
   public:
    explicit CInputDoubleInfo(double value = 0, double minimum = 1.0, double maximum = 0.0, int precision = 0);
  };

  class ICustomTemplateInfo {
   public:
    virtual CResourceId DialogTemplate() = 0;
    virtual const resource_mgr* ResourceMgr() const = 0;
    virtual unsigned EditCtrlId(unsigned index) const = 0;
    // 0: no preview check box.
    virtual unsigned PreviewCtrlId() const = 0;
    virtual bool OverrideCaption() const = 0;
    // In place of the dialog's own row set-up.
    virtual void OnInitDialog(CKeloNumericInputDialog& dialog) = 0;
    // Non-zero ends the command's handling.
    virtual int OnCommand(CKeloNumericInputDialog& dialog, kwin::WPARAM wParam, kwin::LPARAM lParam) = 0;

   protected:
    ~ICustomTemplateInfo() = default;
  };

  class KELOVIEW_API CCustomTemplateInfoAdapter : public ICustomTemplateInfo {
   public:
    CCustomTemplateInfoAdapter() = default;
    virtual ~CCustomTemplateInfoAdapter() = default;
    CCustomTemplateInfoAdapter(const CCustomTemplateInfoAdapter&) = default;
    CCustomTemplateInfoAdapter& operator=(const CCustomTemplateInfoAdapter&) = default;

    CResourceId DialogTemplate() override { return m_template; }
    const resource_mgr* ResourceMgr() const override { return m_resourceMgr; }
    // Items 0 and 1 only.
    unsigned EditCtrlId(unsigned index) const override { return index < 2 ? m_editIds[index] : 0; }
    unsigned PreviewCtrlId() const override { return m_previewId; }
    bool OverrideCaption() const override { return m_overrideCaption; }
    void OnInitDialog(CKeloNumericInputDialog&) override {}
    int OnCommand(CKeloNumericInputDialog&, kwin::WPARAM, kwin::LPARAM) override { return 0; }

    CResourceId m_template;
    const resource_mgr* m_resourceMgr = nullptr;
    std::uint32_t m_editIds[2] = {0, 0};
    std::uint32_t m_previewId = 0;
    bool m_overrideCaption = false;
  };

  // The descriptions belong to the caller and must outlive the dialog.
  CKeloNumericInputDialog(IInputInfo& info, ICustomTemplateInfo* custom, wxWindow* parent);
  ~CKeloNumericInputDialog() override;

  using CKeloDialog::DoModal;
  std::intptr_t DoModal() override;

  // The item's text when the dialog ended; empty beyond the item count.
  CKeloString GetValue(unsigned index) const;
  // The item's text as a whole number; false otherwise.
  bool GetInt(unsigned index, int& out) const;
  bool GetUInt(unsigned index, unsigned& out) const;
  bool GetDouble(unsigned index, double& out) const;

  unsigned ItemCount() const { return m_count; }
  // Control ids of an item's row.
  unsigned LabelId(unsigned index) const { return m_ids.at(index)[0]; }
  unsigned EditId(unsigned index) const { return m_ids.at(index)[1]; }
  unsigned UnitId(unsigned index) const { return m_ids.at(index)[2]; }
  unsigned PreviewId() const { return m_previewId; }
  CKeloEditCtrl& Edit(unsigned index) { return *m_edits.at(index); }

  void UpdateUIState() override;

 protected:
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnInitDialog() override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void CreateControls();
  void CloneControl(unsigned source, unsigned id);
  void Layout();
  // Moves a control to y, keeping x and size: (new bottom, distance moved).
  std::pair<int, int> MoveVertically(unsigned id, int y);
  kwin::RECT ClientRectOf(unsigned id) const;

  IInputInfo& m_info;
  ICustomTemplateInfo* m_custom;
  std::vector<std::unique_ptr<CKeloEditCtrl>> m_edits;
  std::vector<CKeloString> m_values;
  std::uint32_t m_count;
  kwin::CButton m_preview;
  std::vector<std::array<unsigned, 3>> m_ids;
  std::uint32_t m_previewId;
};

}  // namespace Kelo
