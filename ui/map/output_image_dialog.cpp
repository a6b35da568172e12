#include "ui/map/output_image_dialog.h"

#include <algorithm>

#include "kernel/foundation/message_box.h"
#include "ui/framework/keloview_resources.h"
#include "ui/map/movie_dialog.h"
#include "ui/property/property_editors.h"
#include "ui/property/property_exchange.h"

namespace Kelo {

namespace {

const CKeloLayoutMgr::LayoutData image_layout[] = {
    {COutputImageDialog::IDC_GRID, 15},
    {CKeloLayoutMgr::DEFAULT_ID, 10},
    {CKeloLayoutMgr::END_ID, 0},
};

// Text id formatted with a label id, in an exclamation box.
void warn(unsigned textId, unsigned labelId) {
  const CKeloString label = keloview_resources().getString(labelId);
  const CKeloString text = keloview_resources().formatString(textId, label.GetString());
  KeloMessageBox(text.GetString(), MB_ICONEXCLAMATION);
}

}  // namespace

COutputImagePropertyItemImpl::COutputImagePropertyItemImpl(CKeloMakeMovieSampler& sampler, CKeloPropertyCtrl* grid)
    : CKeloPropertyItemImpl(CKeloString(u"outputImage")),
      m_folder(movie_folder_text(sampler.OutputInitialPath())),
      m_fileName(sampler.OutputInitialFilename()),
      m_fileType(std::int32_t(CKeloMakeMovie::IsValidImageFileType(sampler.OutputFileType()) ? sampler.OutputFileType()
                                                                                            : CKeloMakeMovie::JPEG)),
      m_size(std::int32_t(CKeloMakeMovie::IsValidSize(sampler.OutputSize()) ? sampler.OutputSize()
                                                                              : CKeloMakeMovie::size720x480)),
      m_skipCount(std::clamp(sampler.OutputSkipCount(), 1, 99999)),
      m_sampler(sampler),
      m_grid(grid) {}

COutputImagePropertyItemImpl::~COutputImagePropertyItemImpl() = default;

void COutputImagePropertyItemImpl::BuildMap() {
  const resource_mgr* res = &keloview_resources();
  m_rows.clear();
  _AddGroupMapEntry(this, m_rows, keloview_text::movieOutputGroup, res);
  _AddPropertyMapEntry(this, m_rows, m_folder, u"folder", keloview_text::outputFolderLabel, PROP_BUTTON, 0, res);
  _AddPropertyMapEntry(this, m_rows, m_fileName, u"fileName", keloview_text::outputFileNameLabel, 0, 0, res);
  _AddPropertyMapEntry(this, m_rows, m_fileType, u"fileType", keloview_text::imageTypeLabel, 0,
                       property_map_detail::extra_word(CKeloMakeMovie::ImageFileTypeLabels()), res);
  _AddPropertyMapEntry(this, m_rows, m_size, u"size", keloview_text::imageFrameSizeLabel, 0,
                       property_map_detail::extra_word(CKeloMakeMovie::MovieSizeLabels()), res);
  _AddPropertyMapEntry(this, m_rows, m_skipCount, u"skipCount", keloview_text::skipCountLabel, 0, 0, res);
  if (m_sampler.HasOptionSettings()) {
    _AddGroupMapEntry(this, m_rows, keloview_text::movieOptionGroup, res);
    CKeloMakeMovieOptions options(this, m_rows);
    m_sampler.OnSetOptionProps(options);
  }
  _FinishPropertyMapEntry(m_map, m_rows);
}

void COutputImagePropertyItemImpl::refresh(const CKeloPropertyValue& value) {
  if (m_grid && m_grid->GetWxWindow()) m_grid->refresh_item(this, &value);
}

void COutputImagePropertyItemImpl::OnPropBeforeEdit(const CKeloPropertyExchange& px) {
  if (px(m_skipCount))
    if (CKeloPropertyEditCtrl* edit = PX_GetEdit(px)) edit->SetDigitLength(5, 0);
}

void COutputImagePropertyItemImpl::SplitFolderAndName() {
  const pathname folder(trimmed(CKeloString(m_folder->c_str())).GetString());
  const CKeloString name = trimmed(*m_fileName);
  pathname newFolder;
  CKeloString newName;
  if (name.IsEmpty()) {
    newFolder = movie_folder_text(folder);
  } else {
    split_movie_path(folder, name, newFolder, newName);
  }
  if (CKeloString(newFolder.c_str()) != CKeloString(m_folder->c_str())) {
    *m_folder = newFolder;
    refresh(m_folder);
  }
  if (newName != *m_fileName) {
    *m_fileName = newName;
    refresh(m_fileName);
  }
}

void COutputImagePropertyItemImpl::OnPropAfterEdit(const CKeloPropertyExchange& px) {
  if (px(m_folder) || px(m_fileName)) SplitFolderAndName();
}

bool COutputImagePropertyItemImpl::OnPropValidate(const CKeloPropertyExchange& px) {
  if (m_sampler.HasOptionSettings() && !m_sampler.OnOptionPropValidate(px)) return false;
  if (px(m_folder)) {
    CKeloPropertyPathname value;
    return PX_GetValue(px, value) && !trimmed(CKeloString(value->c_str())).IsEmpty();
  }
  if (px(m_fileName)) {
    CKeloPropertyString value;
    return PX_GetValue(px, value) && !trimmed(*value).IsEmpty();
  }
  if (px(m_skipCount)) {
    CKeloPropertyInt value;
    return PX_GetValue(px, value) && *value > 0;
  }
  return true;
}

bool COutputImagePropertyItemImpl::OnPropIsEnabled(const CKeloPropertyExchange& px) {
  return !px(m_skipCount) || m_sampler.IsSkipCountEnabled();
}

COutputImageDialog::COutputImageDialog(wxWindow* parent, CKeloMakeMovieSampler& sampler)
    : CKeloDialog(IDD, parent, true), m_sampler(sampler) {}

COutputImageDialog::~COutputImageDialog() {
  if (m_grid.GetWxWindow()) m_grid.SetProperty(nullptr);
}

std::intptr_t COutputImageDialog::DoModal() {
  return static_cast<std::intptr_t>(CKeloDialog::DoModal(&keloview_resources()));
}

const CKeloLayoutMgr::LayoutInfo& COutputImageDialog::GetLayoutInfo() const {
  static const CKeloLayoutMgr::LayoutInfo info = {image_layout, &CKeloDialog::m_layoutInfo};
  return info;
}

bool COutputImageDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  SetWindowText(std::u16string(keloview_resources().getString(keloview_text::outputImageCaption).GetString()));
  m_grid.SubclassDlgItem(IDC_GRID, *this);
  m_sampler.OnBeginSetting();
  m_item = intrusive_ptr<COutputImagePropertyItemImpl>(new COutputImagePropertyItemImpl(m_sampler, &m_grid));
  m_item->BuildMap();
  m_grid.SetProperty(m_item);
  return false;
}

bool COutputImageDialog::SaveSettings() {
  COutputImagePropertyItemImpl& item = *m_item;
  const CKeloString folder = trimmed(CKeloString(item.m_folder->c_str()));
  if (folder.IsEmpty()) {
    warn(keloview_text::notSpecifiedFormat, keloview_text::outputFolderLabel);
    return false;
  }
  const CKeloString name = trimmed(*item.m_fileName);
  if (name.IsEmpty()) {
    warn(keloview_text::enterNameFormat, keloview_text::outputFileNameLabel);
    return false;
  }
  KeloMakeMovieSettings s = m_settings;
  s.path = pathname(folder.GetString());
  s.path.append_component(name.GetString(), u'/');
  s.path.backsl_to_slash();
  s.size = CKeloMakeMovie::MovieSize(*item.m_size);
  s.fileType = std::uint32_t(*item.m_fileType);
  s.skipCount = std::uint32_t(std::max(*item.m_skipCount, 1));
  s.bitRate = 2;
  s.sourceBaseTime = 1;
  s.sourceLength = milliseconds(1);
  s.frameRate = 1;
  s.frameInterval = 1000;
  s.outputLength = 0;
  if (!m_sampler.OnEndSetting(s)) return false;
  m_settings = s;
  return true;
}

void COutputImageDialog::OnOK() {
  if (SaveSettings()) EndDialog(kwin::IDOK);
}

}  // namespace Kelo
