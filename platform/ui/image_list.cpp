/*
 * Holds icons by index and draws them at one common size. The list owns what it accepts and
 * destroys an icon when it is replaced or the list is deleted; an icon refused by Add or Replace
 * stays with the caller.
 */
#include "platform/ui/image_list.h"

namespace kwin {

CImageList::~CImageList() { DeleteImageList(); }

bool CImageList::Create(int cx, int cy) {
  DeleteImageList();
  if (cx <= 0 || cy <= 0) return false;
  m_cx = cx;
  m_cy = cy;
  return true;
}

void CImageList::DeleteImageList() {
  for (HICON icon : m_icons)
    if (icon) DestroyIcon(icon);
  m_icons.clear();
  m_cx = m_cy = 0;
}

int CImageList::Add(HICON icon) {
  if (!created() || !icon) return -1;
  m_icons.push_back(icon);
  return GetImageCount() - 1;
}

bool CImageList::Replace(int index, HICON icon) {
  if (!created() || index < 0 || !icon) return false;
  // Replace can grow the list: index 5 in a list of 2 makes it 6 long, and Draw refuses the empty
  // slots between.
  if (static_cast<std::size_t>(index) >= m_icons.size()) m_icons.resize(static_cast<std::size_t>(index) + 1, nullptr);
  HICON& slot = m_icons[static_cast<std::size_t>(index)];
  if (slot) DestroyIcon(slot);
  slot = icon;
  return true;
}

bool CImageList::Draw(canvas* dc, int index, POINT at, UINT) const {
  if (!dc || index < 0 || static_cast<std::size_t>(index) >= m_icons.size() || !m_icons[static_cast<std::size_t>(index)])
    return false;
  return dc->DrawIconEx(at.x, at.y, m_icons[static_cast<std::size_t>(index)], m_cx, m_cy);
}

}  // namespace kwin
