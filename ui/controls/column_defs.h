#pragma once
// Column definitions of report lists and the matrix in dialogs: titles,
// widths, alignment and stretching from a definition text such as
// "Name,120*,left;Value,80,right", or from the "columns" attribute of the
// control's element in the XML dialog resources. Widths fill the control's
// client width; stretchy columns share what is left.
#include <string>
#include <vector>

#include "kernel/xml/resource_mgr.h"
#include "ui/keloview_export.h"

namespace kwin {
class CListCtrl;
}

namespace Kelo {

class CKeloMatrixCtrl;

struct ColumnRecord {
  std::u16string title;
  int width = 0;
  int alignment = 0;  // 0 left, 1 right, 2 centre (the list column formats)
  bool stretchy = false;
  friend bool operator==(const ColumnRecord&, const ColumnRecord&) = default;
};

// The records of count columns over an available width: defaults, then the
// definition's specifications, then the surplus shared by stretchy columns.
KELOVIEW_API std::vector<ColumnRecord> BuildColumnRecords(int availableWidth, int count, int minWidth,
                                                          const std::u16string* definition);

// The "columns" definition of a control from the resource texts: the dialog's
// control element, else the defaults' one; controls found by name only.
// False when there is none.
KELOVIEW_API bool FindColumnDefinition(const resource_mgr& mgr, unsigned dialogId, unsigned controlId,
                                       std::u16string& definition);

class KELOVIEW_API CInitColumnsHelper {
 public:
  CInitColumnsHelper(int clientWidth, int controlId, int minWidth)
      : m_clientWidth(clientWidth), m_controlId(controlId), m_minWidth(minWidth < 0 ? 0 : minWidth) {}
  virtual ~CInitColumnsHelper() = default;

  // Builds the records and inserts them from firstColumn on; false for a
  // count <= 0 or a negative first column.
  bool Init(const resource_mgr* mgr, unsigned dialogId, int columnCount, bool scrollBar, int firstColumn);
  bool Init(const std::u16string* definition, int columnCount, bool scrollBar, int firstColumn);

 protected:
  virtual void Insert(const std::vector<ColumnRecord>& records, int firstColumn) = 0;

 private:
  int m_clientWidth;
  int m_controlId;
  int m_minWidth;
};

KELOVIEW_API bool InitListColumns(resource_mgr& mgr, unsigned dialogId, kwin::CListCtrl& list, int columnCount,
                                  bool scrollBar, int minWidth, int firstColumn);
KELOVIEW_API bool InitListColumns(kwin::CListCtrl& list, const char16_t* definition, int columnCount, bool scrollBar,
                                  int minWidth, int firstColumn);
KELOVIEW_API bool InitMatrixColumns(resource_mgr& mgr, unsigned dialogId, CKeloMatrixCtrl& matrix, int columnCount,
                                    bool scrollBar, int minWidth, int firstColumn);
KELOVIEW_API bool InitMatrixColumns(CKeloMatrixCtrl& matrix, const char16_t* definition, int columnCount,
                                    bool scrollBar, int minWidth, int firstColumn);

}  // namespace Kelo
