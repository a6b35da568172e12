/*
 * Runs the configuration dialog: a tree of entries on the left and the selected entry's page on
 * the right. DoModal prepares the template and font, and OnInitDialog collects entries from the
 * modules through AddPage, sizes the sheet for the largest page and selects the first entry.
 * Selection events then drive the rest: on_sel_changing reads and checks the page being left, and
 * on_sel_changed creates or reuses the next page, or shows an empty area. m_currentPage is the
 * visible page and m_shownEntry the entry named in the caption band; they differ when an entry has
 * no page to show.
 */
#include "ui/framework/property_sheet.h"

#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include <algorithm>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/message_box.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/kelo_dialog_template.h"
#include "ui/controls/wx_layout_host.h"
#include "ui/framework/module_images.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/property_page.h"

using namespace kwin;

namespace Kelo {

namespace {

// The library's text shown when no module adds a page.

const CKeloLayoutMgr::LayoutData sheet_layout[] = {
    {CKeloPropertySheet::tree_id, LAYOUT_LEFT | LAYOUT_VSTRETCH},
    {IDOK, LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {IDCANCEL, LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {CKeloPropertySheet::apply_id, LAYOUT_RIGHT | LAYOUT_BOTTOM},
    {CKeloPropertySheet::page_area_id, LAYOUT_HSTRETCH | LAYOUT_VSTRETCH},
    {CKeloPropertySheet::status_bar_id, LAYOUT_HSTRETCH | LAYOUT_BOTTOM},
    {CKeloLayoutMgr::DEFAULT_ID, LAYOUT_HSTRETCH | LAYOUT_VSTRETCH},
    {CKeloLayoutMgr::END_ID, 0}};

// False for an empty buffer as well as for one that does not parse, so callers can pass on a
// failed load unchecked.
bool read_template(const std::vector<std::uint8_t>& bytes, dialog_template& t) {
  return !bytes.empty() && parse_template(bytes.data(), bytes.size(), t, nullptr);
}

// The template as stored in the resources, without the rewriting step; empty when the resource is
// missing.
std::vector<std::uint8_t> plain_template(unsigned id) {
  const binary_resource res(keloview_module(), id, RT_DIALOG);
  return res ? std::vector<std::uint8_t>(res.data(), res.data() + res.size()) : std::vector<std::uint8_t>();
}

// The picture of an image of a list, drawn 16 x 15 at a point.
void draw_image(CDC& dc, const wxImageList* list, int index, int x, int y) {
  // An index outside the list, such as -1 for no picture, draws nothing.
  if (!list || index < 0 || index >= image_count(*list)) return;
  wxImage image = list->GetBitmap(index).ConvertToImage();
  // Gives an image without alpha an alpha channel, since GetAlpha is read for each pixel below.
  if (!image.HasAlpha()) image.InitAlpha();
  // Larger pictures are cropped to the top left 16 x 15, not scaled.
  const int w = std::min(image.GetWidth(), 16), h = std::min(image.GetHeight(), 15);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const unsigned a = image.GetAlpha(i, j);
      // The colours are multiplied by alpha before packing: red 200 at alpha 128 is stored as 200
      // * 128 / 255 = 100.
      pixels[static_cast<std::size_t>(j) * w + i] = (a << 24) | ((image.GetRed(i, j) * a / 255) << 16) |
                                                    ((image.GetGreen(i, j) * a / 255) << 8) |
                                                    (image.GetBlue(i, j) * a / 255);
    }
  HICON icon = CreateIconFromPixels(w, h, pixels.data());
  dc.DrawIconEx(x, y, icon, w, h);
  // The icon was made for this one call; keeping it would use up a handle with every picture
  // painted.
  DestroyIcon(icon);
}

}  // namespace

// The page tree: its custom drawing comes back to the sheet.
class CKeloPropertySheet::page_tree : public CTreeCtrl {
 public:
  explicit page_tree(CKeloPropertySheet& sheet) : m_sheet(sheet) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // OCM_NOTIFY is the tree's own notification, sent back to it by its parent. Custom drawing
    // goes to the sheet; the rest takes the normal path.
    if (msg == OCM_NOTIFY) {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr && hdr->code == NM_CUSTOMDRAW) return m_sheet.draw_tree_item(*reinterpret_cast<NMTVCUSTOMDRAW*>(lParam));
    }
    return CTreeCtrl::WindowProc(msg, wParam, lParam);
  }

 private:
  CKeloPropertySheet& m_sheet;
};

// The tree object only stores the reference to the sheet here, as the sheet is not fully built
// yet. m_tree refers to the object that m_treeObject owns, so m_treeObject must be initialised
// before it.
CKeloPropertySheet::CKeloPropertySheet(wxWindow* owner, CKeloModuleMgr& modules)
    : CKeloDialog(template_id, owner, true),
      m_modules(modules),
      m_treeObject(std::make_unique<page_tree>(*this)),
      m_tree(*m_treeObject) {}

// Pages belong to their modules and can outlive the sheet, so their pointers to it are cleared.
CKeloPropertySheet::~CKeloPropertySheet() {
  for (PageItem& item : m_pages)
    if (item.page) item.page->forget_sheet(this);
}

const CKeloLayoutMgr::LayoutInfo& CKeloPropertySheet::GetLayoutInfo() const {
  static const CKeloLayoutMgr::LayoutInfo info{sheet_layout, nullptr};
  return info;
}

std::intptr_t CKeloPropertySheet::DoModal() {
  // Each run asks the modules for their pages again.
  for (PageItem& item : m_pages)
    if (item.page) item.page->forget_sheet(this);
  // Clearing the list leaves m_currentPage, m_shownEntry and the tree items' entries without a
  // target, so the pointers are reset with it.
  m_pages.clear();
  m_currentPage = nullptr;
  m_shownEntry = nullptr;
  m_statusBar = nullptr;
  std::vector<std::uint8_t> bytes;
  CKeloDialogTemplate rewritten;
  if (rewritten.Load(keloview_resources(), keloview_module(), template_id)) bytes = rewritten.Detach();
  if (bytes.empty()) bytes = plain_template(template_id);
  dialog_template t;
  // The sheet's font is also the pages' font. If the rewritten template names no face, the font
  // comes from the plain one, while the bytes used for the window stay the same.
  if (read_template(bytes, t) && t.font && !t.font->face.empty()) {
    m_fontName = t.font->face;
    m_fontSize = t.font->point_size;
  } else if (read_template(plain_template(template_id), t) && t.font) {
    m_fontName = t.font->face;
    m_fontSize = t.font->point_size;
  }
  m_lpszTemplateName = 0;
  // The base class gets the prepared bytes through this member; they are released only after its
  // DoModal has returned.
  m_hDialogTemplate = std::move(bytes);
  const std::intptr_t result = CKeloDialog::DoModal();
  // The pages' windows go with the run; the pages stay with their modules.
  for (PageItem& item : m_pages)
    if (item.page && item.page->sheet() == this) {
      // The window is destroyed while the page still knows its sheet. A page listed twice is
      // skipped the second time, because its sheet is null by then.
      if (item.page->GetWxWindow()) item.page->DestroyWindow();
      item.page->forget_sheet(this);
    }
  m_hDialogTemplate.clear();
  m_hDialogTemplate.shrink_to_fit();
  return result;
}

// The order matters: the tree must exist before the modules add entries, the entries must be there
// before measuring, and the final sizes must be set before the layout manager records them.
bool CKeloPropertySheet::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  // Held back while the sheet is sized; it records the final positions.
  LayoutMgr().UnInitialize();
  wxWindow* window = GetWxWindow();
  // The tree takes the place of the template's placeholder.
  RECT treeRect{0, 0, 0, 0};
  if (wxWindow* placeholder = window->FindWindow(tree_id)) {
    const wxRect r = placeholder->GetRect();
    treeRect = {r.x, r.y, r.x + r.width, r.y + r.height};
    // The rectangle has been copied, and the new tree takes over the id tree_id, so the
    // placeholder must be gone first.
    placeholder->Destroy();
  }
  m_tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_SHOWSELALWAYS |
                    TVS_FULLROWSELECT,
                treeRect, m_hWnd, tree_id);
  m_tree.SetExtendedStyle(TVS_EX_DOUBLEBUFFER, TVS_EX_DOUBLEBUFFER);
  if (wxWindow* t = m_tree.GetWxWindow()) t->SetFont(window->GetFont());
  // Stays hidden throughout: its rectangle tells CreatePage where pages go and paint_caption where
  // the note goes.
  if (wxWindow* area = window->FindWindow(page_area_id)) area->Hide();
  // The dialog window is the parent and deletes the status bar; m_statusBar is only a pointer to
  // it.
  m_statusBar = new wxStatusBar(window, status_bar_id, 0);
  m_statusBar->SetFieldsCount(1);
  // Bound before the first SelectItem below, whose event is what shows the first page.
  bind_tree();
  window->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC paint(GetWxWindow());
    window_dc dc(paint);
    paint_caption(dc);
  });

  bool added = false;
  // Loops over a copy, so a module that changes the manager's list while adding its pages does not
  // disturb the loop. A single non-null item is enough to count as added.
  for (CKeloModule* m : std::vector<CKeloModule*>(m_modules.GetModules()))
    added |= m->OnAddConfigPages(*this, TVI_ROOT) != nullptr;
  if (!added) {
    KeloMessageBox(keloview_resources().getString(keloview_text::noConfigPages).GetString(),
                   MB_OK | MB_ICONEXCLAMATION);
    EndDialog(IDCANCEL);
    return false;
  }
  AdjustSheetSize(MeasureMaxSize());
  // The toolkit placed the sheet at its template's size: centred again.
  window->CentreOnParent();
  {
    // Records the positions as they are now; anything moved before this point becomes the base for
    // later resizing.
    WxLayoutHost host(window);
    LayoutMgr().OnInitDialog(host);
  }
  if (HTREEITEM root = m_tree.GetRootItem()) {
    // The root shows its first page; that page's item takes the highlight,
    // so that the tree names the page shown.
    const HTREEITEM first = m_tree.GetChildItem(root);
    const PageItem* entry = item_of(first);
    // If the first child is missing or has no page, the root is selected and on_sel_changed
    // decides what to show.
    m_tree.SelectItem(entry && entry->page ? first : root);
    m_tree.Expand(root, TVE_EXPAND);
  }
  // Comes after the first page has been made, so a change reported while it was filled does not
  // leave Apply enabled.
  if (wxWindow* apply = window->FindWindow(apply_id)) apply->Enable(false);
  return false;
}

void CKeloPropertySheet::bind_tree() {
  auto* tree = dynamic_cast<wxTreeCtrl*>(m_tree.GetWxWindow());
  if (!tree) return;
  tree->Bind(wxEVT_TREE_SEL_CHANGING, [this](wxTreeEvent& e) {
    // The veto keeps the selection on a page whose input was refused.
    if (!on_sel_changing()) e.Veto();
  });
  tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
    on_sel_changed(static_cast<HTREEITEM>(e.GetItem().GetID()));
  });
  tree->Bind(wxEVT_TREE_ITEM_COLLAPSING, [this](wxTreeEvent& e) {
    if (!on_item_expanding(static_cast<HTREEITEM>(e.GetItem().GetID()), true)) e.Veto();
  });
}

// Works from the templates, so no page window is needed. Width and height are taken separately:
// pages of 300 x 100 and 200 x 180 give 300 x 180. Pages whose template cannot be loaded are left
// out, and without a font name the result is 0 x 0.
SIZE CKeloPropertySheet::MeasureMaxSize() const {
  SIZE most{0, 0};
  if (m_fontName.empty()) return most;
  for (const PageItem& item : m_pages) {
    SIZE size{0, 0};
    if (item.page && item.page->GetPageSize(m_fontName, m_fontSize, size)) {
      most.cx = std::max(most.cx, size.cx);
      most.cy = std::max(most.cy, size.cy);
    }
  }
  return most;
}

void CKeloPropertySheet::AdjustSheetSize(const SIZE& page) {
  wxWindow* window = GetWxWindow();
  wxWindow* tree = m_tree.GetWxWindow();
  if (!window || !tree) return;
  const wxRect t = tree->GetRect();
  const int treeLeft = t.x, treeTop = t.y, treeRight = t.x + t.width, treeBottom = t.y + t.height;
  const wxSize sheet = window->GetSize();
  // The width needed is the tree's right edge, a gap of 4, the page and a right margin equal to
  // the tree's left one. With the tree from 8 to 168, a page 400 wide and a sheet of 500, dx is 8
  // + 400 + 4 - 332 = 80, and 168 + 4 + 400 + 8 = 580.
  int dx = treeLeft + page.cx + 4 - (sheet.x - treeRight);
  // The 22 is the caption band of 18 and a gap of 4 above the page. With the tree from 8 to 208
  // and a page 250 high, dy is 72.
  int dy = treeTop + page.cy + 22 - treeBottom;
  // The sheet grows for large pages but does not shrink below its template for small ones.
  dx = std::max(dx, 0);
  dy = std::max(dy, 0);
  // The extra 28 holds the status bar's 24 and the 4 by which the buttons move down further.
  window->SetSize(sheet.x + dx, sheet.y + dy + 28);
  tree->SetSize(t.x, t.y, t.width, t.height + dy);
  if (wxWindow* area = window->FindWindow(page_area_id)) {
    const wxRect a = area->GetRect();
    area->SetSize(treeRight + 4, treeTop + 22, a.x + a.width + dx - treeRight - 4, a.y + a.height + dy - a.y - 22);
  }
  for (int id : {static_cast<int>(IDOK), static_cast<int>(IDCANCEL), static_cast<int>(apply_id)})
    if (wxWindow* b = window->FindWindow(id)) b->Move(b->GetPosition().x + dx, b->GetPosition().y + dy + 4);
  // Read after the window has its new size, as the status bar sits on the bottom edge.
  const wxSize client = window->GetClientSize();
  if (m_statusBar) m_statusBar->SetSize(0, client.y - 24, client.x, 24);
}

HTREEITEM CKeloPropertySheet::AddRoot(const CKeloString& caption, HTREEITEM parent) {
  return AddPage(nullptr, caption, root_image, root_image, nullptr, parent);
}

HTREEITEM CKeloPropertySheet::AddFolder(const CKeloString& caption, HTREEITEM parent) {
  return AddPage(nullptr, caption, folder_image, folder_image, nullptr, parent);
}

HTREEITEM CKeloPropertySheet::AddFolder(const CKeloString& caption, int image, int selectedImage,
                                        const wxImageList* images, HTREEITEM parent) {
  return AddPage(nullptr, caption, image, selectedImage, images, parent);
}

HTREEITEM CKeloPropertySheet::AddPage(CKeloPropertyPage* page, const CKeloString& caption, HTREEITEM parent) {
  return AddPage(page, caption, page_image, page_image, nullptr, parent);
}

// The other Add functions end up here; folders and roots are entries with a null page. The entry
// is recorded even when null is returned for want of a parent or a tree, so its page still counts
// in measuring and in Apply.
HTREEITEM CKeloPropertySheet::AddPage(CKeloPropertyPage* page, const CKeloString& caption, int image,
                                      int selectedImage, const wxImageList* images, HTREEITEM parent) {
  m_pages.push_back(PageItem{caption, page, nullptr, images, image, CKeloString()});
  PageItem& entry = m_pages.back();
  if (!parent || !m_tree.GetWxWindow()) return nullptr;
  TVINSERTSTRUCT insert;
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.text = caption.GetString();
  // The tree item carries the entry's address, which item_of reads back. Entries must therefore
  // keep their place in memory while m_pages grows.
  insert.item.lParam = reinterpret_cast<LPARAM>(&entry);
  // A negative index leaves the mask bit out, so the tree is not given a picture.
  if (image >= 0) insert.item.mask |= TVIF_IMAGE, insert.item.iImage = image;
  if (selectedImage >= 0) insert.item.mask |= TVIF_SELECTEDIMAGE, insert.item.iSelectedImage = selectedImage;
  HTREEITEM item = m_tree.InsertItem(insert);
  InvalidateRect(m_tree.GetSafeHwnd(), nullptr, false);
  return item;
}

// Must make the same font change as CKeloPropertyPage::GetPageSize, or pages would no longer match
// the area measured for them. Without a font name the template keeps its own font.
void CKeloPropertySheet::AdjustPageStyle(dialog_template& t) const {
  if (m_fontName.empty()) return;
  t.style |= DS_SETFONT;
  dialog_font f = t.font.value_or(dialog_font{});
  f.face = m_fontName;
  f.point_size = m_fontSize;
  t.font = f;
}

void CKeloPropertySheet::SetStatusText(const CKeloString& text) {
  // Pages may call this before the window exists; the text is then dropped.
  if (!m_statusBar) return;
  std::wstring wide;
  const char16_t* p = text.GetString();
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = p[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.GetLength()) {
      // A surrogate pair becomes one character: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      wide += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00));
      ++i;
    } else {
      wide += static_cast<wchar_t>(c);
    }
  }
  m_statusBar->SetStatusText(wxString(wide), 0);
}

CKeloString CKeloPropertySheet::GetStatusText() const {
  if (!m_statusBar) return CKeloString();
  std::u16string text;
  for (wxUniChar c : m_statusBar->GetStatusText(0)) text += static_cast<char16_t>(c.GetValue());
  return CKeloString(text.c_str());
}

// Asks the pages afresh each time, so clearing one page leaves Apply enabled while another is
// still modified.
void CKeloPropertySheet::UpdateApplyButton() {
  wxWindow* window = GetWxWindow();
  wxWindow* apply = window ? window->FindWindow(apply_id) : nullptr;
  if (!apply) return;
  bool modified = false;
  for (const PageItem& item : m_pages)
    if (item.page && item.page->IsModified()) modified = true;
  apply->Enable(modified);
}

CKeloPropertySheet::PageItem* CKeloPropertySheet::item_of(HTREEITEM item) const {
  return item ? reinterpret_cast<PageItem*>(m_tree.GetItemData(item)) : nullptr;
}

// An entry's own list wins over the UI manager's. Null is a valid result, and draw_image then
// draws nothing.
const wxImageList* CKeloPropertySheet::list_of(const PageItem& item) const {
  if (item.image_list) return item.image_list;
  CKeloModule* ui = m_modules.ui_mgr();
  return ui ? &ui->default_image_list() : nullptr;
}

bool CKeloPropertySheet::on_sel_changing() {
  if (!m_currentPage) return true;
  // Takes the focus out of the page's control before its values are read, so handling tied to
  // losing the focus runs first.
  m_tree.GetWxWindow()->SetFocus();
  if (!m_currentPage->UpdateData(true)) return false;
  // Reached only when the data was accepted; a page that refuses stays active.
  m_currentPage->OnKillActive();
  return true;
}

void CKeloPropertySheet::on_sel_changed(HTREEITEM item) {
  PageItem* entry = item_of(item);
  if (!entry) return;
  PageItem* target = nullptr;
  PageItem* folder = nullptr;
  if (entry->page) {
    target = entry;
    folder = item_of(m_tree.GetParentItem(item));
  } else {
    // A folder opens the page last shown in it, or else its first child. If that child is itself a
    // folder, it has no page and the area is shown empty.
    target = entry->last_page ? entry->last_page : item_of(m_tree.GetChildItem(item));
    folder = entry;
  }
  // A folder without pages (the layer folder with no layers loaded), or a
  // page whose window cannot be made, shows as itself with an empty page
  // area: the page shown before must not stay beside its highlight.
  if (!target || !target->page) return show_empty(*entry);
  // Also reached when the page is selected directly, so choosing its folder later returns to this
  // page.
  if (folder) folder->last_page = target;
  // Happens when a folder is selected whose remembered page is already on view.
  if (target->page == m_currentPage) return;
  // The caption band is painted on the sheet itself, so the sheet must be redrawn for the new
  // entry.
  InvalidateRect(m_hWnd, nullptr, true);
  CKeloPropertyPage& page = *target->page;
  // A window left from an earlier run of a sheet is made again here.
  if ((!page.GetWxWindow() || page.sheet() != this) && !CreatePage(page)) return show_empty(*target);
  // The controls are filled before the page becomes visible.
  page.UpdateData(false);
  page.OnSetActive();
  page.GetWxWindow()->Show();
  // m_currentPage still names the previous page here; it is hidden only after the new one is
  // shown, and the member changes afterwards.
  if (m_currentPage && m_currentPage->GetWxWindow()) m_currentPage->GetWxWindow()->Hide();
  InvalidateRect(m_tree.GetSafeHwnd(), nullptr, false);
  m_currentPage = &page;
  m_shownEntry = target;
  if (wxWindow* t = m_tree.GetWxWindow()) t->SetFocus();
}

// Keeps a pointer to the entry, so it must be an element of m_pages and not a temporary.
void CKeloPropertySheet::show_empty(const PageItem& entry) {
  if (m_currentPage && m_currentPage->GetWxWindow()) m_currentPage->GetWxWindow()->Hide();
  // With no current page, shown_note returns the entry's note, and the next selection change has
  // no input to check.
  m_currentPage = nullptr;
  m_shownEntry = &entry;
  SetStatusText(CKeloString());
  InvalidateRect(m_hWnd, nullptr, true);
  InvalidateRect(m_tree.GetSafeHwnd(), nullptr, false);
  if (wxWindow* t = m_tree.GetWxWindow()) t->SetFocus();
}

void CKeloPropertySheet::SetEmptyNote(HTREEITEM item, const CKeloString& note) {
  if (PageItem* entry = item_of(item)) entry->empty_note = note;
}

CKeloString CKeloPropertySheet::shown_note() const {
  return m_shownEntry && !m_currentPage ? m_shownEntry->empty_note : CKeloString();
}

// Needs the sheet's window. On success the page lies over the hidden page area but is not shown;
// on_sel_changed does that after filling it.
bool CKeloPropertySheet::CreatePage(CKeloPropertyPage& page) {
  if (!page.Create(this)) return false;
  wxWindow* w = page.GetWxWindow();
  wxWindow* area = GetWxWindow()->FindWindow(page_area_id);
  // Tab moves into the page's controls (the extended style 0x10000 of the
  // classic controls); the toolkit's panels do so already.
  SetWindowStyleBits(page.GetSafeHwnd(), page.GetStyle(), page.GetExStyle() | 0x00010000u);
  if (w && area) w->SetSize(area->GetRect());
  return true;
}

bool CKeloPropertySheet::on_item_expanding(HTREEITEM item, bool collapsing) const {
  // The root cannot be collapsed, which keeps its children in view; other items can.
  return !(collapsing && item == m_tree.GetRootItem());
}

bool CKeloPropertySheet::Apply() {
  // Only the visible page needs reading, since on_sel_changing has already read the pages left
  // before. If it refuses, no page is applied.
  if (m_currentPage && !m_currentPage->UpdateData(true)) return false;
  for (PageItem& item : m_pages)
    if (item.page && item.page->IsModified()) {
      item.page->OnApply();
      // Cleared after OnApply, page by page; each call also updates the Apply button.
      item.page->SetModified(false);
    }
  return true;
}

void CKeloPropertySheet::OnOK() {
  // Refused input keeps the sheet open on the page concerned.
  if (Apply()) EndDialog(IDOK);
}

void CKeloPropertySheet::OnCancel() {
  // The page is told it is being left, but its controls are not read.
  if (m_currentPage) m_currentPage->OnKillActive();
  EndDialog(IDCANCEL);
}

bool CKeloPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == apply_id) {
    // The result is not needed: the sheet stays open whether or not the input was accepted.
    Apply();
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

// --- Drawing.

LRESULT CKeloPropertySheet::draw_tree_item(NMTVCUSTOMDRAW& draw) {
  // Drawing takes three stages: this asks for a call per item, the next for a call after each item
  // is painted, and the last paints the whole row over the default drawing.
  if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYPOSTPAINT;
  if (draw.dwDrawStage != CDDS_ITEMPOSTPAINT || !draw.hdc) return CDRF_DODEFAULT;
  auto* tree = dynamic_cast<wxTreeCtrl*>(m_tree.GetWxWindow());
  const HTREEITEM item = reinterpret_cast<HTREEITEM>(draw.dwItemSpec);
  const PageItem* entry = item_of(item);
  if (!tree || !entry) return CDRF_DODEFAULT;
  CDC& dc = *draw.hdc;
  const bool selected = m_tree.GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED;
  const int scroll = tree->GetScrollPos(wxHORIZONTAL);
  const RECT& rc = draw.rc;
  // Clears the row to the window's right edge, wiping out what the tree drew there before the
  // entry is painted.
  dc.FillSolidRect(RECT{rc.left - scroll, rc.top, std::max<int>(rc.right, tree->GetClientSize().x), rc.bottom},
                   GetSysColor(COLOR_WINDOW));
  int level = 0;
  for (HTREEITEM up = m_tree.GetParentItem(item); up; up = m_tree.GetParentItem(up)) ++level;
  // The tree's own indent is followed by hand: at level 2 with an indent of 19 and a scroll of 10,
  // x0 is 28, so the picture starts at 30 and the text at 50.
  const int x0 = static_cast<int>(tree->GetIndent()) * level - scroll;
  int image = entry->image, selectedImage = image;
  m_tree.GetItemImage(item, image, selectedImage);
  draw_image(dc, list_of(*entry), selected ? selectedImage : image, x0 + 2, rc.top);
  // The marker follows the page on view, not the highlight: when a folder is selected, its page's
  // item gets the marker. It sits left of the picture, where the root has no room.
  if (level > 0 && entry == m_shownEntry) {
    CKeloModule* ui = m_modules.ui_mgr();
    draw_image(dc, ui ? &ui->default_image_list() : nullptr, shown_marker_image, x0 - 16, rc.top);
  }
  const std::u16string text = entry->caption.GetString();
  const SIZE extent = dc.GetTextExtent(text);
  // The highlight reaches 2 pixels beyond the text on both sides, as the text starts at x0 + 22.
  const RECT back{x0 + 20, rc.top, x0 + 24 + extent.cx, rc.bottom};
  dc.SetBkColor(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // Centred in the row: text 14 high in a row of 20 starts 3 below the top.
  dc.ExtTextOut(x0 + 22, rc.top + (rc.bottom - rc.top - extent.cy) / 2, ETO_OPAQUE, &back, text);
  return CDRF_SKIPDEFAULT;
}

void CKeloPropertySheet::paint_caption(CDC& dc) {
  const PageItem* shown = m_shownEntry;
  if (!shown) return;
  wxWindow* tree = m_tree.GetWxWindow();
  if (!tree) return;
  const wxRect t = tree->GetRect();
  const int width = GetWxWindow()->GetSize().x;
  // Starts 4 to the right of the tree and ends at a right margin equal to the tree's left one, in
  // line with the width set by AdjustSheetSize.
  const RECT band{t.x + t.width + 4, t.y, width - t.x, t.y + 18};
  // A horizontal gradient from the shadow colour to the face colour.
  const COLORREF from = GetSysColor(COLOR_BTNSHADOW), to = GetSysColor(COLOR_BTNFACE);
  const int span = std::max<int>(band.right - band.left, 1);
  for (int x = band.left; x < band.right; ++x) {
    const int k = x - band.left;
    // Moves one colour channel in proportion to the column: from 100 to 200 over 50 columns,
    // column 10 gets 120.
    const auto mix = [k, span](int a, int b) { return a + (b - a) * k / span; };
    dc.FillSolidRect(RECT{x, band.top, x + 1, band.bottom},
                     RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                         mix(GetBValue(from), GetBValue(to))));
  }
  draw_image(dc, list_of(*shown), shown->image, band.left + 2, band.top + 1);
  LOGFONTW font = dc.GetCurrentFont();
  if (!m_fontName.empty()) {
    // The face name field holds 32 characters including the closing zero, so longer names are cut
    // to 31.
    const std::size_t n = std::min<std::size_t>(m_fontName.size(), 31);
    std::copy_n(m_fontName.begin(), n, font.lfFaceName);
    font.lfFaceName[n] = 0;
  }
  font.lfWeight = 700;
  // A negative height asks for a character height of 12 rather than a cell height.
  font.lfHeight = -12;
  dc.SelectFont(font);
  dc.SetTextColor(GetSysColor(COLOR_CAPTIONTEXT));
  dc.SetBkMode(TRANSPARENT);
  RECT text{band.left + 22, band.top, band.right, band.bottom};
  // A page gives its own caption, which may differ from the text in the tree; folders use the
  // entry's text.
  const CKeloString caption = shown->page ? shown->page->GetPageCaption() : shown->caption;
  dc.DrawText(caption.GetString(), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  const CKeloString note = shown_note();
  const wxWindow* area = GetWxWindow()->FindWindow(page_area_id);
  if (note.IsEmpty() || !area) return;
  // The note in the dialog's own font, wrapped in the page area under the band.
  const wxRect a = area->GetRect();
  // Starts 8 below the band or the area's top, whichever is lower, so the note does not run into
  // the caption.
  RECT noteRect{a.x + 8, std::max<int>(a.y, band.bottom) + 8, a.x + a.width - 8, a.y + a.height - 8};
  LOGFONTW plain{};
  // If the dialog's font cannot be read, the caption's font is used at normal weight.
  if (!GetWindowLogFont(GetSafeHwnd(), plain)) {
    plain = font;
    plain.lfWeight = 400;
  }
  dc.SelectFont(plain);
  dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  // DT_NOPREFIX keeps an ampersand in the note as a plain character.
  dc.DrawText(note.GetString(), &noteRect, DT_WORDBREAK | DT_LEFT | DT_NOPREFIX);
}

}  // namespace Kelo
