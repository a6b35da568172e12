// The folder page, its item and the folder-setting value.
#include "plugins/std/std_folder_page.h"

#include "platform/ui/canvas.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_page_layout.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/framework/ui_manager_module.h"

namespace std_plugin {

using namespace Kelo;

// Searches by halves for the largest number of characters that still fits, which relies on the
// width growing with that number. With ten characters of width 1 and a width of 7 it tries 5, 2, 3
// and 4, and returns two characters, the dots and two more. If no character fits, the dots alone
// come back, even when they are too wide themselves.
std::u16string ellipsize_path_middle(const std::u16string& path, int width,
                                     const std::function<int(const std::u16string&)>& measure) {
  if (measure(path) <= width) return path;
  static const std::u16string dots = u"...";
  // The most characters kept, split between the start and the end (the
  // end, with the file or folder name, gets the larger half).
  std::size_t low = 0, high = path.size();
  std::u16string best = dots;
  while (low < high) {
    // Rounding up is what ends the loop: with low 3 and high 4, rounding down would try 3 again
    // and again.
    const std::size_t keep = (low + high + 1) / 2;
    const std::size_t head = keep / 2, tail = keep - head;
    std::u16string candidate = path.substr(0, head) + dots + path.substr(path.size() - tail);
    if (measure(candidate) <= width) {
      best = std::move(candidate);
      low = keep;
    } else {
      high = keep - 1;
    }
  }
  return best;
}

// --- The value.

CKeloPropertyProfileData::~CKeloPropertyProfileData() = default;

// The returned pointer refers to buffer's text, so it holds only while the caller keeps buffer
// alive and unchanged. Without a setting the text is empty.
const char16_t* CKeloPropertyProfileData::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer = m_data ? m_data->Value().string() : CKeloString();
  return buffer.GetString();
}

// Shortens only what is drawn. The setting keeps its full path, and without a drawing context the
// full text is returned.
const char16_t* CKeloPropertyProfileData::GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                                         const EllipsisInfo* ellipsis) const {
  GetTextRaw(flags, extra, buffer);
  if (!ellipsis || !ellipsis->dc) return buffer.GetString();
  const kwin::canvas& dc = *ellipsis->dc;
  const std::u16string shown = ellipsize_path_middle(
      std::u16string(buffer.GetString()), int(ellipsis->rect.right - ellipsis->rect.left),
      [&](const std::u16string& s) { return int(dc.GetTextExtent(s).cx); });
  buffer = shown.c_str();
  return buffer.GetString();
}

// Takes any text, null counting as empty, and does not check it. A bad folder is caught later, by
// the Verify calls in DoDataExchange.
bool CKeloPropertyProfileData::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  if (m_data) m_data->SetValue(pathname(CKeloString(text ? text : u"")));
  return true;
}

void CKeloPropertyProfileData::OnButtonClicked(CKeloPropertyCtrl& grid) {
  OnDeactivate(grid, true);
  // A browse that returns false ends here, so no edit is reported to the grid.
  if (!m_data || !m_data->Browse(&grid)) return;
  grid.after_edit(CKeloPropertyExchange(*this));
  const kwin::RECT r = grid.get_item_rect();
  grid.invalidate(&r, true);
}

// --- The item.

CFolderItemImpl::CFolderItemImpl(StdFolderPropertyPage* page, const std::vector<CKeloProfileData*>& settings)
    : m_page(page) {
  for (CKeloProfileData* s : settings) {
    // Null settings get no row, so values() can be shorter than the list passed in.
    if (!s) continue;
    s->InitValue();
    m_values.push_back(std::make_unique<CKeloPropertyProfileData>(s));
  }
  // The rows refer to the wrappers, whose addresses stay fixed because each is allocated on its
  // own. The map is finished last, when m_rows has stopped growing.
  for (const auto& v : m_values)
    _AddPropertyMapEntry(this, m_rows, *v, u"", v->data()->LabelId(), PROP_BUTTON, 0, v->data()->LabelResources());
  _FinishPropertyMapEntry(m_map, m_rows);
}

void CFolderItemImpl::OnPropAfterEdit(const CKeloPropertyExchange&) {
  if (m_page) m_page->SetModified(true);
}

// --- The page.

StdFolderPropertyPage::StdFolderPropertyPage(CStdModule* module, CKeloUIManager* ui)
    : CKeloPropertyPage(module), m_owner(module), m_ui(ui) {}

StdFolderPropertyPage::~StdFolderPropertyPage() = default;

CKeloString StdFolderPropertyPage::GetPageCaption() const { return resources().getString(text::pageFolder); }

unsigned StdFolderPropertyPage::GetDialogTemplateId() const { return dialog::listPropertyPage; }

const resource_mgr* StdFolderPropertyPage::GetResourceMgr() const { return &resources(); }

const CKeloLayoutMgr::LayoutInfo& StdFolderPropertyPage::GetLayoutInfo() const {
  return list_page_layout(CKeloDialog::GetLayoutInfo());
}

bool StdFolderPropertyPage::OnInitDialog() {
  m_grid.set_header_text(0, resources().getString(text::headerName).GetString());
  m_grid.set_header_text(1, resources().getString(text::headerFolder).GetString());
  m_grid.set_column0_ratio(0.3);
  CKeloPropertyPage::OnInitDialog();
  static const std::vector<CKeloProfileData*> none;
  // A manager given to the constructor wins over the module's own. With neither, the grid gets an
  // item without rows.
  CKeloUIManager* ui = m_ui ? m_ui : m_owner ? m_owner->ui_mgr() : nullptr;
  m_item = new CFolderItemImpl(this, ui ? ui->profile_data() : none);
  m_grid.SetProperty(m_item);
  return true;
}

void StdFolderPropertyPage::DoDataExchange(kwin::CDataExchange* dx) {
  // The grid is attached on the first exchange; later ones find its window and skip this.
  if (!m_grid.GetWxWindow()) m_grid.SubclassDlgItem(int(control::list), *this);
  // An exchange that comes before OnInitDialog has created m_item has nothing to check and stops
  // here.
  if (!dx || !dx->m_bSaveAndValidate || !m_item) return;
  // Stops at the first setting that fails, selects its row and moves the focus to the grid, so the
  // user sees which one to correct.
  for (const auto& v : m_item->values()) {
    if (v->data()->Verify()) continue;
    m_grid.select_item(m_item.get(), v.get());
    kwin::SetFocus(m_grid.GetSafeHwnd());
    dx->Fail();
    return;
  }
}

void StdFolderPropertyPage::OnApply() {
  // Chooses the manager just as OnInitDialog does, so the settings applied are those of the
  // manager that supplied the rows.
  CKeloUIManager* ui = m_ui ? m_ui : m_owner ? m_owner->ui_mgr() : nullptr;
  if (!ui) return;
  for (CKeloProfileData* s : ui->profile_data())
    if (s) s->Apply();
}

}  // namespace std_plugin
