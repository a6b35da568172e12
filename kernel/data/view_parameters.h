#pragma once
// Saved camera views of the 3-D map: one view per pane (at most four) with
// the texture and vector categories, the DEM level and, optionally, surface
// alpha and z-scale. Views read and write themselves as "viewParameter"
// elements, are taken from a live view (Init) and applied to it (MoveTo).
#include "kernel/data/view3d.h"
#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/xml_node_access.h"

namespace Kelo {

// What a view needs of the datasets: the category names of the texture and
// vector datasets, which vector categories start hidden, and the switching of
// a vector category in a view. The dataset manager answers it.
class KELOBASE_API view_category_source {
 public:
  virtual ~view_category_source();
  // Null for an index out of range.
  virtual const char16_t* texture_category_name(int index) const = 0;
  // -1 for none, a null or an empty name; exact comparison.
  virtual int find_texture_category(const char16_t* name) const = 0;
  virtual int vector_category_count() const = 0;
  virtual const char16_t* vector_category_name(int index) const = 0;
  virtual int find_vector_category(const char16_t* name) const = 0;
  // Marked "invisible" in the dataset attributes.
  virtual bool is_vector_category_invisible(int index) const = 0;
  // Mode 0 shows, 1 hides, 2 toggles the category in the pane.
  virtual void show_vector(view3d& view, int index, int mode, view3d_pane_id pane, bool redraw) = 0;
};

class KELOBASE_API CKeloViewParameter {
 public:
  CKeloViewParameter();
  CKeloViewParameter(const camera_parameter3d& camera, const char16_t* textureCategory, const char16_t* vectorCategory,
                     int demLevel);

  explicit operator bool() const { return m_valid; }
  void Validate() { m_valid = true; }
  void Invalidate() { m_valid = false; }
  // Whether Load, Save, Init and MoveTo also handle surface alpha and z-scale.
  void EnableIoExtraInfo(bool enable) { m_extraInfo = enable; }

  // Reading stops at the first missing or malformed attribute, leaving the
  // view invalid; returns the new valid flag.
  bool Load(const CXmlAttributeReader& reader);
  bool Load(const dom::node& node);
  // False, writing nothing, for an invalid view.
  bool Save(CXmlAttributeWriter& writer) const;
  bool Save(const dom::document& doc, const dom::node& node) const;

  bool Init(const view_category_source& datasets, const view3d& view, view3d_pane_id pane);
  bool MoveTo(view_category_source& datasets, view3d& view, bool animate, view3d_pane_id pane) const;

  camera_parameter3d m_camera;
  CKeloString m_textureCategory;
  CKeloString m_vectorCategory;
  int m_demLevel = 0;
  int m_zScale = 1;
  float m_surfaceAlpha = 1.0f;

 private:
  bool m_valid = false;
  bool m_extraInfo = false;
};

class KELOBASE_API CKeloViewParameters {
 public:
  static constexpr int kPaneCount = 4;

  CKeloViewParameters() = default;

  void Invalidate();
  void EnableIoExtraInfo(bool enable);

  bool Init(const view_category_source& datasets, const view3d& view);
  // True when at least one view was applied.
  bool MoveTo(view_category_source& datasets, view3d& view, bool animate) const;
  // One "viewParameter" child per valid view, then "paneStyle" on the node.
  bool Save(const dom::document& doc, const dom::node& node) const;
  bool Load(const dom::node& node);

  CKeloViewParameter& operator[](int pane) { return m_views[pane]; }
  const CKeloViewParameter& operator[](int pane) const { return m_views[pane]; }

  CKeloViewParameter m_views[kPaneCount];
  int m_paneStyle = 0;
};

}  // namespace Kelo
