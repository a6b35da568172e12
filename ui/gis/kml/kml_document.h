#pragma once
// Kelo::KML::Kml: one KML document, its root feature and the drawables of
// the whole document; lists the document in a tree and shows and hides its
// features with the radio-folder rule.
#include "draw/gls_compound.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/pathname.h"
#include "ui/gis/kml/kml_features.h"

namespace Kelo {
class CKeloTreeItem;
}

namespace Kelo::KML {

class KELOVIEW_API Kml : public reference_counter_impl<Kml> {
 public:
  Kml();
  ~Kml();

  const pathname& filename() const { return m_path; }
  void set_filename(const pathname& path) { m_path = path; }
  intrusive_ptr<Feature>& feature() { return m_root; }
  const intrusive_ptr<Feature>& feature() const { return m_root; }
  gls_compound& compound() { return m_compound; }

  // The root's name, else the file-name part of the path; empty without a
  // root.
  CKeloString root_name() const;
  // The root's item under the parent, items that exist already reused; an
  // empty item without a root.
  CKeloTreeItem refresh_tree(const CKeloTreeItem& parent);
  // Shows or hides the whole document.
  bool set_visible(bool visible);
  // Shows or hides one feature of this document; when showing, it wins in
  // its radio folders (true when other radio items were hidden).
  bool set_visible(const intrusive_ptr<CKeloShapeItemImpl>& item, bool visible);
  bool is_descendant(const intrusive_ptr<Feature>& feature) const;

 private:
  pathname m_path;
  intrusive_ptr<Feature> m_root;
  gls_compound m_compound;
};

}  // namespace Kelo::KML
