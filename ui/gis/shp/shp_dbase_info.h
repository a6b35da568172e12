#pragma once
// The attribute table of a Shapefile layer in the generic matrix dialog:
// read-only, one row per record and one column per field, with a button
// that saves the table as CSV.
#include <string>

#include "ui/keloview_export.h"
#include "ui/property/generic_matrix_dialog.h"

namespace Kelo::SHP {

class Shape;

class KELOVIEW_API CdBASEInfo : public CKeloGenericMatrixInputInfo {
 public:
  // The layer is not owned; it outlives the dialog.
  explicit CdBASEInfo(Shape* layer) : m_layer(layer) {}
  CdBASEInfo(const CdBASEInfo&) = default;
  CdBASEInfo& operator=(const CdBASEInfo&) = default;
  ~CdBASEInfo() = default;

  std::u16string caption() override;
  bool width_fit() const override { return true; }
  bool no_ok_button() const override { return true; }
  bool cancel_button_caption_is_close() const override { return true; }
  bool has_custom_button() const override { return true; }
  std::u16string custom_button_caption() override;
  void init_matrix(CKeloMatrixCtrl& matrix) override;
  bool apply_matrix(CKeloMatrixCtrl&) override { return true; }
  // Asks for a file name and saves the table there as CSV.
  void on_custom_button() override;

  // The alignment of a column from its dBASE type letter.
  static CKeloMatrixCtrl::align column_align(char type);

 private:
  Shape* m_layer;
};

}  // namespace Kelo::SHP
