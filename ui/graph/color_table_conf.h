#pragma once
// Kelo::CKeloColorTableConf: one use of a colour table (which table, mirrored
// or not, the value range, log scale, clamping), kept as XML attributes of
// its owner. Only what differs from the defaults is written.
#include "ui/graph/color_table_defs.h"

namespace Kelo {

class KELOVIEW_API CKeloColorTableConf {
 public:
  // prefer_definition: the table's own range and discrete flag win over
  // the attributes. Always true.
  bool Load(const CXmlAttributeReader& reader, const IKeloColorTableDefFinder& finder, bool prefer_definition);
  bool Save(const CXmlAttributeWriter& writer) const;
  void Save(const CXmlNodeWriter& writer) const;

  // The table and its image or its mirror image; whether an image is set.
  bool SetImage(const CKeloColorTableDefPtr& def, bool reverse);
  // After the table's images were reloaded.
  bool RefreshImage() { return SetImage(definition, IsReverseColorTable()); }
  bool IsReverseColorTable() const { return definition && definition->IsReverseImage(image); }

  bool operator==(const CKeloColorTableConf& o) const;
  bool operator!=(const CKeloColorTableConf& o) const { return !(*this == o); }

  CKeloColorTableDefPtr definition;
  image_buffer image;
  CKeloString minValue;
  CKeloString maxValue;
  bool discrete = false;
  bool logScale = false;
  bool clampToMinValue = true;
  bool clampToMaxValue = true;
};

}  // namespace Kelo
