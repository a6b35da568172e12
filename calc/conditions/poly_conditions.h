#pragma once
// The bases of conditions drawn as a line or an area, and of their managers.
// The style texts belong to the map application: stored and written back,
// never interpreted here.
#include "calc/conditions/condition.h"
#include "kernel/geo/latlon_line.h"

class CVelPolyLine : public CVelCondition {
 public:
  CVelPolyLine(const char16_t* elementName, CVelProject* project) : CVelCondition(elementName, project) {}

  // The bounding box of the points; all zero without points.
  Kelo::latlon_range GetRange() const override { return m_pts.value.get_bounds(); }
  // Each derived type exchanges its own cells.
  void Exchange(CVelXmlContext&) override {}

  CVelAttr<Kelo::latlon_line_t> m_pts{u"pts"};
  CVelAttr<CKeloString> m_lineStyle{u"lineStyle"};
};

class CVelPolygon : public CVelPolyLine {
 public:
  using CVelPolyLine::CVelPolyLine;

  CVelAttr<CKeloString> m_fillStyle{u"fillStyle"};
};

class CVelPolyLineMgr : public CVelConditionMgr {
 public:
  CVelPolyLineMgr(const char16_t* elementName, CVelProject* project) : CVelConditionMgr(elementName, project) {}

  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<CKeloString> m_defaultLineStyle{u"defaultLineStyle"};
};

class CVelPolygonMgr : public CVelPolyLineMgr {
 public:
  using CVelPolyLineMgr::CVelPolyLineMgr;

  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<CKeloString> m_defaultFillStyle{u"defaultFillStyle"};
};
