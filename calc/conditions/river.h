#pragma once
// The river drawn as a centre line and two bank lines with its cross
// sections: the common base of the falling and the diffusional river.
#include <cstdint>

#include "calc/conditions/projection.h"
#include "calc/conditions/river_base.h"
#include "calc/conditions/transverse_line.h"
#include "kernel/geo/latlon_line.h"

class CVelRiver : public CVelBaseRiver {
 public:
  CVelRiver(const char16_t* elementName, CVelProject* project);

  Kelo::latlon_range GetRange() const override { return m_bounds; }
  // The bounds become the union of the boxes of the non-empty lines.
  void Refresh() override;
  // The channel width of the last cross section: its first right bank point's
  // offset minus its first left bank point's; 0 without either.
  double GetDownstreamEnd() const override;

  // The map position at a river distance: on the centre line when it has a
  // point, else between the bank positions; false for an invalid projection
  // or three empty lines.
  bool GetPositionAtDistance(const Projection::IProjection& projection, double distance, Kelo::latlon& out) const;

  // Lines by kind: 0 centre, 1 left bank, 2 right bank.
  const Kelo::latlon_line_t& Line(int kind) const { return *m_lines[kind]; }

  CVelAttr<Kelo::latlon_line_t> m_centerLine{u"centerLine"};
  CVelAttr<Kelo::latlon_line_t> m_leftLine{u"leftLine"};
  CVelAttr<Kelo::latlon_line_t> m_rightLine{u"rightLine"};
  Kelo::latlon_range m_bounds;
  CVelAttr<CKeloString> m_centerLineStyle{u"centerLineStyle"};
  CVelAttr<CKeloString> m_leftLineStyle{u"leftLineStyle"};
  CVelAttr<CKeloString> m_rightLineStyle{u"rightLineStyle"};
  CVelAttr<CKeloString> m_transverseLineStyle{u"transverseLineStyle"};
  CVelAttr<uint32_t> m_viewItems{u"viewItems", 127};
  CVelTransverseLineList m_transverseLines;
  CVelAttr<CVelPairTable> m_inflow{u"inflow"};
  CVelAttr<float> m_steadyFlowAlpha{u"steadyFlowAlpha", 1.0f};
  CVelAttr<float> m_steadyFlowBeta{u"steadyFlowBeta", 1.0f};

 protected:
  // The cross sections under "transverseLines", by the context's direction.
  void ExchangeTransverseLines(CVelXmlContext& ctx);
  // What every river element writes first, in the file's order: its name
  // and id to its lines and their styles.
  void ExchangeLineAttributes(CVelXmlContext& ctx, const Kelo::dom::attribute_map& attrs);
  // Its cross sections and their limits, which follow.
  void ExchangeSectionAttributes(CVelXmlContext& ctx, const Kelo::dom::attribute_map& attrs);

 private:
  const Kelo::latlon_line_t* m_lines[3];
};
