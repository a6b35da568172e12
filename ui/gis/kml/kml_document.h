#pragma once
// Kelo::KML::Kml: one KML document, read from a .kml or .kmz file or URL and
// written back as either; its root feature, the drawables of the whole
// document and its icon cache. Lists the document in a tree, shows and hides
// its features with the radio-folder rule, answers hit tests and icon
// queries.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draw/gls_compound.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/xbuffer.h"
#include "platform/ui/win_types.h"
#include "ui/gis/kml/kml_balloon.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/gis/kml/kml_icon_cache.h"

namespace Kelo {
class CKeloTreeItem;
class CKeloFrameProgress;
class CBalloonDialog;
}  // namespace Kelo

namespace Kelo::KML {

// The effective icon of one point as drawn.
struct KELOVIEW_API KmlIconAttributes {
  color label_color = opaque_white;
  double label_scale = 1.0;
  color icon_color = opaque_white;
  double icon_scale = 1.0;
  double icon_heading = 0;  // degrees
  CKeloString icon_href;
  vec2 hot_spot{0.5, 0.5, units_fraction, units_fraction};
};

class KELOVIEW_API Kml : public reference_counter_impl<Kml> {
 public:
  Kml();
  ~Kml();
  Kml(const Kml&) = delete;
  Kml& operator=(const Kml&) = delete;

  // Reads a .kml or .kmz file, or an http(s) URL of one. On failure the
  // document keeps its path, flag and root, and get_error_message says why.
  bool load(const pathname& path, CKeloFrameProgress* progress);
  // The same with the bytes already at hand (a .kmz when the path says so);
  // the path names them in messages and becomes the document's path.
  bool load_bytes(const xbuffer& bytes, const pathname& path, CKeloFrameProgress* progress);
  // Writes .kml, or .kmz by the path's suffix with the entry name (empty:
  // the file's name with ".kml"). A temporary file beside the target is
  // renamed over it only when complete, so a failure leaves the old file.
  bool save(const pathname& path, CKeloFrameProgress* progress, const char16_t* entry_name) const;

  CKeloString get_error_message() const { return m_error; }
  void modify(bool modified) { m_modified = modified; }
  bool is_modified() const { return m_modified; }

  const pathname& filename() const { return m_path; }
  void set_filename(const pathname& path) { m_path = path; }
  intrusive_ptr<Feature>& feature() { return m_root; }
  const intrusive_ptr<Feature>& feature() const { return m_root; }
  gls_compound& compound() { return m_compound; }
  CImageCache& icon_cache() { return m_icons; }
  const CImageCache& icon_cache() const { return m_icons; }

  // The root's name, else the file-name part of the path; empty without a
  // root.
  CKeloString root_name() const;
  bool lookat(const intrusive_ptr<view3d>& view, bool animate) const;
  // The root's item under the parent, items that exist already reused; an
  // empty item without a root.
  CKeloTreeItem refresh_tree(const CKeloTreeItem& parent);
  // Shows or hides the whole document.
  bool set_visible(bool visible);
  // Shows or hides one feature of this document; when showing, it wins in
  // its radio folders (true when other radio items were hidden).
  bool set_visible(const intrusive_ptr<CKeloShapeItemImpl>& item, bool visible);
  bool is_descendant(const intrusive_ptr<Feature>& feature) const;
  // Adds the identity hit to the set; true when something was hit.
  bool hittest(const gls_hittest_info& info, std::set<const void*>& hits) const;

  // Rebuilds every drawable, or only those of one geometry.
  gls_compound& create_shape(const intrusive_ptr<view3d>& view);
  gls_compound& create_shape(const intrusive_ptr<view3d>& view, const Geometry* geometry);
  // The icon the geometry's placemark draws; reset values when no placemark
  // of this document owns it (the hot spot is left as it was).
  void get_icon_attributes(const Geometry* geometry, KmlIconAttributes& attributes) const;
  // The image of an href through the cache, without adding to it.
  image_buffer load_image(const CKeloString& href);
  void set_point_location(const Feature* feature, Point* point, const latlon& position);
  bool WalkGeometries(Geometry::walker fn) const;

  // The placemarks of this document among the hit identities, in the
  // set's order, with their names ("noname" for an unnamed one).
  std::vector<std::pair<CKeloString, const Placemark*>> hit_placemarks(const std::set<const void*>& hits) const;
  // One of the hit placemarks: the only one, or the one the user picks
  // from a menu at the point (client coordinates of the view); null when
  // none is hit or the menu is dismissed.
  const Feature* select_feature(kwin::HWND view, kwin::POINT point, const std::set<const void*>& hits);
  void show_balloon(kwin::HWND view, kwin::POINT point, const std::set<const void*>& hits, KMLFileHandler* handler);
  // At the point, or at the view's centre without a pointer.
  void show_balloon(kwin::HWND view, kwin::POINT point, bool at_point, const Feature* feature,
                    KMLFileHandler* handler);
  // Writes the page into the balloon folder and opens the window on it.
  bool show_balloon(const CBalloonInfo& info, const intrusive_ptr<BalloonStyle>& style, const CKeloString& text);
  void hide_balloon();
  const pathname& balloon_folder() const { return m_balloon_folder; }
  CBalloonDialog* balloon_window() const { return m_balloon.get(); }

  // The local folder of icon files and of its "http/" mirror of web icons;
  // empty, or ending with a separator.
  static const pathname& icon_folder();
  static void set_icon_folder(const pathname& folder);

 private:
  bool load_from_kml(const xbuffer& bytes, const pathname& path, dom::document& doc,
                     CKeloFrameProgress* progress);
  bool load_from_kmz(const xbuffer& bytes, const pathname& path, dom::document& doc,
                     CKeloFrameProgress* progress);
  bool parse(const unsigned char* data, size_t size, const pathname& path, dom::document& doc,
             CKeloFrameProgress* progress);
  bool parse(const dom::node& root);
  void set_error_message(const CKeloString& text) const { m_error = text; }

  mutable pathname m_path;  // a save sets it
  pathname m_balloon_folder;
  intrusive_ptr<Feature> m_root;
  gls_compound m_compound;
  bool m_compound_created = false;
  CImageCache m_icons;
  mutable CKeloString m_error;
  std::unique_ptr<CBalloonDialog> m_balloon;
  mutable bool m_modified = false;
};

// The balloon page: a head with the colours, then the sanitised text.
KELOVIEW_API std::string balloon_page(const CKeloString& text, const color& text_color, const color& background);

}  // namespace Kelo::KML
