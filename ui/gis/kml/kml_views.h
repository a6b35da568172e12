#pragma once
// The KML view elements (Camera, LookAt) that move the 3-D view to a
// feature, and the Region (LatLonAltBox with Lod) that limits at which
// screen sizes a feature is drawn.
#include "kernel/data/view3d.h"
#include "kernel/geo/latlon.h"
#include "ui/gis/kml/kml_shape_params.h"

namespace Kelo::KML {

class KELOVIEW_API AbstractView : public Object {
 public:
  // Moves the view's active pane here; the view's answer.
  virtual bool lookat(const intrusive_ptr<view3d>& view, bool animate) const = 0;

 protected:
  AbstractView() = default;
};

class KELOVIEW_API Camera : public AbstractView {
 public:
  latlonalt position{0, 0, 0};
  double heading = 0;  // radians
  double tilt = 0;
  double roll = 0;
  int32_t altitudeMode = clampToGround;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Camera"; }
  bool lookat(const intrusive_ptr<view3d>& view, bool animate) const override;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API LookAt : public AbstractView {
 public:
  latlonalt position{0, 0, 0};
  double heading = 0;  // radians
  double tilt = 0;
  double range = -1.0;  // metres
  int32_t altitudeMode = clampToGround;

  LookAt() = default;
  // The view's active pane as a LookAt; the defaults when the view cannot
  // report its camera.
  explicit LookAt(const intrusive_ptr<view3d>& view);

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"LookAt"; }
  bool lookat(const intrusive_ptr<view3d>& view, bool animate) const override;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// A bound not given in the file.
inline constexpr double box_not_given = -54321;

class KELOVIEW_API LatLonAltBox : public Object {
 public:
  // min = (south, west), max = (north, east), radians.
  latlon_range bounds{box_not_given, box_not_given, box_not_given, box_not_given};
  float minAltitude = 0;
  float maxAltitude = 0;
  int32_t altitudeMode = clampToGround;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"LatLonAltBox"; }
  // All four bounds given.
  explicit operator bool() const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API Lod : public Object {
 public:
  float minLodPixels = 256;
  float maxLodPixels = -1;
  float minFadeExtent = 0;
  float maxFadeExtent = 0;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Lod"; }

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API Region : public Object {
 public:
  intrusive_ptr<LatLonAltBox> box;
  intrusive_ptr<Lod> lod;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Region"; }
  void count_objects(uint64_t& count) const override;
  // Sets the parameters' level-of-detail limits from the box and the Lod.
  void update_LOD(CShapeParams& params) const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

}  // namespace Kelo::KML
