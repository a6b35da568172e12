/*
 * Lets the user choose where and how a series of still images is written. The property item takes
 * its starting values from the sampler, shows them as grid rows, and checks and tidies what is
 * typed. When the dialog saves, it reads the item's members, builds the settings from them and
 * offers these to the sampler. They become the dialog's own settings once the sampler has agreed.
 */
#include "ui/map/output_image_dialog.h"

#include <algorithm>

#include "kernel/foundation/message_box.h"
#include "ui/base/keloview_resources.h"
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

// Values the sampler offers are made valid here: an unknown file type becomes JPEG, an unknown
// size 720x480, and the skip count is held to 1 to 99999, so 0 starts as 1.
COutputImagePropertyItemImpl::COutputImagePropertyItemImpl(CKeloMakeMovieSampler& sampler, CKeloPropertyCtrl* grid)
    : CKeloMovieOptionsItem(u"outputImage", sampler, grid),
      m_folder(movie_folder_text(sampler.OutputInitialPath())),
      m_fileName(sampler.OutputInitialFilename()),
      m_fileType(std::int32_t(CKeloMakeMovie::IsValidImageFileType(sampler.OutputFileType()) ? sampler.OutputFileType()
                                                                                            : CKeloMakeMovie::JPEG)),
      m_size(std::int32_t(CKeloMakeMovie::IsValidSize(sampler.OutputSize()) ? sampler.OutputSize()
                                                                              : CKeloMakeMovie::size720x480)),
      m_skipCount(std::clamp(sampler.OutputSkipCount(), 1, 99999)) {}

COutputImagePropertyItemImpl::~COutputImagePropertyItemImpl() = default;

// Each row is tied to a member, and the px(member) tests in the handlers below use that tie to
// tell which row an event concerns.
void COutputImagePropertyItemImpl::AddRows(std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows) {
  const resource_mgr* res = &keloview_resources();
  _AddGroupMapEntry(this, rows, keloview_text::movieOutputGroup, res);
  _AddPropertyMapEntry(this, rows, m_folder, u"folder", keloview_text::outputFolderLabel, PROP_BUTTON, 0, res);
  _AddPropertyMapEntry(this, rows, m_fileName, u"fileName", keloview_text::outputFileNameLabel, 0, 0, res);
  _AddPropertyMapEntry(this, rows, m_fileType, u"fileType", keloview_text::imageTypeLabel, 0,
                       property_map_detail::extra_word(CKeloMakeMovie::ImageFileTypeLabels()), res);
  _AddPropertyMapEntry(this, rows, m_size, u"size", keloview_text::imageFrameSizeLabel, 0,
                       property_map_detail::extra_word(CKeloMakeMovie::MovieSizeLabels()), res);
  _AddPropertyMapEntry(this, rows, m_skipCount, u"skipCount", keloview_text::skipCountLabel, 0, 0, res);
}

void COutputImagePropertyItemImpl::OnPropBeforeEdit(const CKeloPropertyExchange& px) {
  // Five digits match the 99999 limit the constructor applies.
  if (px(m_skipCount))
    if (CKeloPropertyEditCtrl* edit = PX_GetEdit(px)) edit->SetDigitLength(5, 0);
}

void COutputImagePropertyItemImpl::SplitFolderAndName() {
  const pathname folder(trimmed(CKeloString(m_folder->c_str())).GetString());
  const CKeloString name = trimmed(*m_fileName);
  pathname newFolder;
  CKeloString newName;
  // With no name there is nothing to split, so just the folder is normalised. newName stays empty,
  // which clears a name made of blanks in the last step.
  if (name.IsEmpty()) {
    newFolder = movie_folder_text(folder);
  } else {
    split_movie_path(folder, name, newFolder, newName);
  }
  // Old and new text are compared first, so a row is written and redrawn only when its text really
  // changed.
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
  // The split depends on both texts, so an edit of either row runs it for the pair.
  if (px(m_folder) || px(m_fileName)) SplitFolderAndName();
}

// The sampler may refuse a value before the rules here are tried. The new value is read into a
// local, so a refusal does not touch the member. Blank folders and names and counts below 1 are
// refused; the type and size rows need no further check.
bool COutputImagePropertyItemImpl::OnPropValidate(const CKeloPropertyExchange& px) {
  if (!SamplerAccepts(px)) return false;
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
  // Rows other than the skip count stay enabled; the sampler decides about that one.
  return !px(m_skipCount) || m_sampler.IsSkipCountEnabled();
}

COutputImageDialog::COutputImageDialog(wxWindow* parent, CKeloMakeMovieSampler& sampler)
    : CKeloMovieOptionsDialogT(parent, sampler) {}

COutputImageDialog::~COutputImageDialog() = default;

const CKeloLayoutMgr::LayoutInfo& COutputImageDialog::GetLayoutInfo() const {
  // Static because the caller gets a reference, and linked to the base dialog's layout.
  static const CKeloLayoutMgr::LayoutInfo info = {image_layout, &CKeloDialog::m_layoutInfo};
  return info;
}

bool COutputImageDialog::OnInitDialog() {
  const bool focus = CKeloMovieOptionsDialogT::OnInitDialog();
  SetWindowText(std::u16string(keloview_resources().getString(keloview_text::outputImageCaption).GetString()));
  return focus;
}

// Returning false means nothing was saved: a blank folder or name warns the user first, while a
// refusal by the sampler adds no message here.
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
  // The changes go into a copy, so m_settings keeps its old values if the sampler refuses them
  // below.
  KeloMakeMovieSettings s = m_settings;
  s.path = pathname(folder.GetString());
  s.path.append_component(name.GetString(), u'/');
  s.path.backsl_to_slash();
  s.size = CKeloMakeMovie::MovieSize(*item.m_size);
  s.fileType = std::uint32_t(*item.m_fileType);
  // The lower limit matters before the cast: -1 would otherwise become 4294967295 as an unsigned
  // number.
  s.skipCount = std::uint32_t(std::max(*item.m_skipCount, 1));
  // The dialog has no rows for the fields from here to outputLength, so they get fixed values
  // whatever m_settings held.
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

}  // namespace Kelo
