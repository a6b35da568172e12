#pragma once
// The latitude/longitude jump dialog: one position edited on three tab
// pages (degrees, minutes and seconds; decimal degrees; decimal seconds).
// Switching pages carries the position over; a value the page refuses while
// switching leaves the position as it was.
#include <array>
#include <memory>

#include "kernel/geo/latlon.h"
#include "ui/controls/dms_input_ctrl.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/themed_tabs.h"

namespace std_plugin {

class CLatLonJumpPage_Base : public Kelo::CKeloThemedTabDialog {
 public:
  CLatLonJumpPage_Base(Kelo::CKeloThemedTabCtrl& tabs, unsigned templateId)
      : CKeloThemedTabDialog(tabs, templateId, nullptr, false) {}
  virtual unsigned GetTabTextId() const = 0;
  virtual void SetPosition(const Kelo::latlon& position) = 0;
  virtual Kelo::latlon GetPosition() const = 0;
  // Set while pages are switched: refusals give no message.
  bool m_quiet = false;
};

class CLatLonJumpDMSPage : public CLatLonJumpPage_Base {
 public:
  enum : unsigned { IDD = 3013 };
  explicit CLatLonJumpDMSPage(Kelo::CKeloThemedTabCtrl& tabs) : CLatLonJumpPage_Base(tabs, IDD) {}
  unsigned GetTabTextId() const override;
  void SetPosition(const Kelo::latlon& p) override { m_position = p; }
  Kelo::latlon GetPosition() const override { return m_position; }
  const Kelo::CKeloDmsInputCtrl& LatitudeCtrl() const { return m_lat; }
  const Kelo::CKeloDmsInputCtrl& LongitudeCtrl() const { return m_lon; }

 protected:
  void DoDataExchange(kwin::CDataExchange* dx) override;

 private:
  Kelo::latlon m_position;
  Kelo::CKeloDmsInputCtrl m_lat, m_lon;
};

class CLatLonJumpNumberPage_Base : public CLatLonJumpPage_Base {
 public:
  using CLatLonJumpPage_Base::CLatLonJumpPage_Base;
  virtual int GetDecimals() const = 0;
  virtual double GetUnitFactor() const = 0;  // units per degree
  void SetPosition(const Kelo::latlon& p) override;
  Kelo::latlon GetPosition() const override;

  double m_latitude = 0, m_longitude = 0;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  // The edits' digit lengths (integer digits, point and decimals).
  virtual int LatitudeDigits() const = 0;
  virtual int LongitudeDigits() const = 0;

 private:
  Kelo::CKeloEditCtrl m_latEdit, m_lonEdit;
};

class CLatLonJumpDegreesPage : public CLatLonJumpNumberPage_Base {
 public:
  enum : unsigned { IDD = 3014 };
  explicit CLatLonJumpDegreesPage(Kelo::CKeloThemedTabCtrl& tabs) : CLatLonJumpNumberPage_Base(tabs, IDD) {}
  unsigned GetTabTextId() const override;
  int GetDecimals() const override { return 8; }
  double GetUnitFactor() const override { return 1; }

 protected:
  int LatitudeDigits() const override { return 11; }
  int LongitudeDigits() const override { return 12; }
};

class CLatLonJumpSecondsPage : public CLatLonJumpNumberPage_Base {
 public:
  enum : unsigned { IDD = 3015 };
  explicit CLatLonJumpSecondsPage(Kelo::CKeloThemedTabCtrl& tabs) : CLatLonJumpNumberPage_Base(tabs, IDD) {}
  unsigned GetTabTextId() const override;
  int GetDecimals() const override { return 3; }
  double GetUnitFactor() const override { return 3600; }

 protected:
  int LatitudeDigits() const override { return 10; }
  int LongitudeDigits() const override { return 10; }
};

class CLatLonJumpDialog : public Kelo::CKeloDialog {
 public:
  enum : unsigned { IDD = 3008 };
  explicit CLatLonJumpDialog(const Kelo::latlon& position, wxWindow* parent = nullptr);
  ~CLatLonJumpDialog() override;

  Kelo::latlon m_position;

  // The pages in tab order, and the one shown (null before the first).
  CLatLonJumpPage_Base& Page(int index) { return *m_pages[std::size_t(index)]; }
  CLatLonJumpPage_Base* ShownPage() const { return m_shown; }
  Kelo::CKeloThemedTabCtrl& Tabs() { return m_tabs; }
  // Shows the page of the selected tab.
  void ShowSelectedPage();

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  Kelo::CKeloThemedTabCtrl m_tabs;
  std::array<std::unique_ptr<CLatLonJumpPage_Base>, 3> m_pages;
  CLatLonJumpPage_Base* m_shown = nullptr;
};

}  // namespace std_plugin
