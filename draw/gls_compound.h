#pragma once
// Kelo::gls_compound: one drawable holding many items (lines, polygons,
// icons, texts), each filed under the identity its style record carries, so
// items can be hidden, restyled, moved, removed and hit by identity.
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "draw/glshape.h"
#include "kernel/foundation/value_types.h"
#include "kernel/imaging/image_buffer.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo {

// A hit query: the window point, the position under it and the tolerance
// (radians) within which a line counts as hit.
struct gls_hittest_info {
  point2i point{0, 0};
  latlon position{};
  double tolerance = 0;
  view3d* view = nullptr;  // not owned
  double ground_height = 0;  // metres: the ground at the point, where icons on the ground stand
};

class KELODRAW_API gls_compound : public glshape {
 public:
  struct polyline_item {
    latlonalt_line_t line;
    __gls_compound_line_style style;
  };
  struct polygon_item {
    latlonalt_line_t outer;
    std::vector<latlonalt_line_t> holes;
    __gls_compound_fill_style style;
  };
  struct icon_item {
    latlonalt position;
    point2i offset;
    int image_width;
    int image_height;
    __gls_compound_icon_style style;
    std::shared_ptr<const draw::overlay_image> picture;  // null for a picture that could not be read
  };
  struct text_item {
    latlonalt position;
    point2i offset;
    std::u16string text;
    __gls_compound_text_style style;
  };

  gls_compound();
  ~gls_compound() override;

  bool create(glsRenderOrder order);
  bool add_polyline(const latlonalt_line_t& line, const __gls_compound_line_style& style);
  bool add_polyline(const latlon_line_t& line, const __gls_compound_line_style& style);
  bool add_polygon(const latlonalt_line_t& outer, const std::vector<latlonalt_line_t>& holes,
                   const __gls_compound_fill_style& style);
  bool add_polygon(const latlon_line_t& outer, const std::vector<latlon_line_t>& holes,
                   const __gls_compound_fill_style& style);
  bool add_icon(const latlonalt& position, const point2i& offset, const image_buffer& image,
                const __gls_compound_icon_style& style);
  bool add_text(const latlonalt& position, const point2i& offset, const char16_t* text,
                const __gls_compound_text_style& style);
  // Remove the icons or texts filed under the identity.
  bool remove_icon(const void* key);
  bool remove_text(const void* key);
  // Moves the icons and texts of the identity.
  bool move_point_location(const void* key, const latlonalt& position, int32_t altitude_mode);
  // A null identity addresses every item.
  bool set_item_visible(const void* key, bool visible);
  bool set_linestyle(const void* key, const shape_line_style& style);
  bool set_fillstyle(const void* key, const shape_fill_style& style);
  void set_polygon_floating_ratio(float ratio);
  void clear();
  // Hands the items to the view; the compound shows there until detached.
  bool finish(view3d* view, bool redraw = false);
  // Its visible items: polylines, polygon fills and outlines, icons and texts.
  void geometry(std::vector<draw::overlay_item>& out) const override;
  // The identity of the first item hit, null when none.
  const void* hittest(const gls_hittest_info& info) const;

  glsRenderOrder render_order() const { return m_order; }
  bool is_finished() const { return m_finished; }
  const std::vector<polyline_item>& polylines() const { return m_polylines; }
  const std::vector<polygon_item>& polygons() const { return m_polygons; }
  const std::vector<icon_item>& icons() const { return m_icons; }
  const std::vector<text_item>& texts() const { return m_texts; }

 private:
  glsRenderOrder m_order = gls_render_order_0;
  bool m_finished = false;
  float m_floating_ratio = 0;
  std::vector<polyline_item> m_polylines;
  std::vector<polygon_item> m_polygons;
  std::vector<icon_item> m_icons;
  std::vector<text_item> m_texts;
  // One picture for all the icons that share an image's bytes (a document
  // draws the same icon at many placemarks); the image is held so that
  // its bytes' address stays its own.
  struct kept_picture {
    image_buffer image;
    std::shared_ptr<const draw::overlay_image> picture;
  };
  std::unordered_map<const uint8_t*, kept_picture> m_pictures;
};

}  // namespace Kelo
