#pragma once
// An image list: pictures of one size, drawn by index (small icons of list
// rows, state images). The list owns the icons put into it.
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

constexpr UINT ILD_NORMAL = 0, ILD_TRANSPARENT = 1;

class KWIN_API CImageList {
 public:
  CImageList() = default;
  ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  bool Create(int cx, int cy);
  void DeleteImageList();
  bool created() const { return m_cx > 0; }
  // Takes the icon; the index of the new image, -1 when not created or null.
  int Add(HICON icon);
  // Puts the icon at index, growing the list with empty images; takes it.
  bool Replace(int index, HICON icon);
  // The list's own icon at index (it stays the list's); null when none.
  HICON GetIcon(int index) const {
    return index >= 0 && index < static_cast<int>(m_icons.size()) ? m_icons[static_cast<std::size_t>(index)] : nullptr;
  }
  int GetImageCount() const { return static_cast<int>(m_icons.size()); }
  SIZE GetImageSize() const { return {m_cx, m_cy}; }
  // False for an index without a picture.
  bool Draw(canvas* dc, int index, POINT at, UINT style = ILD_NORMAL) const;

 private:
  int m_cx = 0, m_cy = 0;
  std::vector<HICON> m_icons;
};

}  // namespace kwin
