/*
 * Carries a movie's output options from the sampler's proposals to accepted settings. The item's
 * constructor turns the proposals into values the grid can offer, and the edit hooks then check or
 * adjust one row at a time, testing px against a field to learn which row is meant. Folder and
 * file name are two fields holding one path, so typing a name or browsing sets both, and they are
 * joined again only when the path is needed. SaveSettings reads the fields into a copy of the
 * settings and keeps that copy only once the sampler agrees.
 */
#include "ui/map/movie_dialog.h"

#include <algorithm>

#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/file_dialogs.h"
#include "ui/property/property_editors.h"
#include "ui/property/property_exchange.h"

namespace Kelo {

namespace {

constexpr std::uint32_t format_bits = 0x6;
constexpr std::int64_t min_output_length = 1000, default_output_length = 10000;
// In milliseconds: 86399999 is 23:59:59.999, and the value that replaces anything longer is
// 23:59:59 exactly.
constexpr std::int64_t max_output_length = 86399999, clamped_output_length = 86399000;

const CKeloLayoutMgr::LayoutData movie_layout[] = {
    {CKeloMakeMovieDialog::IDC_GRID, 15},
    {kwin::IDOK, 10},
    {kwin::IDCANCEL, 10},
    {CKeloLayoutMgr::END_ID, 0},
};

// Too short a length becomes the default, not the minimum: 999 gives 10000 while 1000 stays. At
// the other end 86400000 gives 86399000, but 86399500 is within the limit and stays.
std::int64_t clamp_output_length(std::int64_t ms) {
  if (ms < min_output_length) return default_output_length;
  if (ms > max_output_length) return clamped_output_length;
  return ms;
}

// MPEG4 is kept only if it is also reported valid; every other value, unknown ones included,
// becomes WMV.
std::uint32_t movie_file_type(std::uint32_t type) {
  return type == CKeloMakeMovie::MPEG4 && CKeloMakeMovie::IsValidMovieFileType(type) ? type : CKeloMakeMovie::WMV;
}

}  // namespace

// An unknown frame size falls back to 720x480 and an unknown bit rate to 2. The frame rate is held
// to 1..30, so a source frame count of 0 starts as 1. Source start and length are taken as the
// sampler gives them.
CMakeMoviePropertyItemImpl::CMakeMoviePropertyItemImpl(CKeloMakeMovieSampler& sampler, CKeloPropertyCtrl* grid)
    : CKeloMovieOptionsItem(u"MakeMovieProperty", sampler, grid),
      m_fileName(sampler.OutputInitialFilename()),
      m_outputLength(systime(clamp_output_length(sampler.OutputTotalTime().count()))),
      m_size(std::int32_t(CKeloMakeMovie::IsValidSize(sampler.OutputSize()) ? sampler.OutputSize()
                                                                              : CKeloMakeMovie::size720x480)),
      m_bitRate(std::int32_t(CKeloMakeMovie::IsValidBitRate(sampler.OutputBitRate()) ? sampler.OutputBitRate() : 2)),
      m_sourceBaseTime(sampler.SourceBaseTime()),
      m_sourceLength(systime(sampler.SourceTotalTime().count())),
      m_frameRate(std::clamp(sampler.SourceFrameCount(), 1, 30)),
      m_folder(movie_folder_text(sampler.OutputInitialPath())),
      m_fileType(std::int32_t(movie_file_type(sampler.OutputFileType()))) {}

CMakeMoviePropertyItemImpl::~CMakeMoviePropertyItemImpl() = default;

void CMakeMoviePropertyItemImpl::AddRows(std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows) {
  const resource_mgr* res = &keloview_resources();
  _AddGroupMapEntry(this, rows, keloview_text::movieOutputGroup, res);
  // Disabled for typing: the folder changes through the file name row, by a typed path or the
  // browse dialog.
  _AddPropertyMapEntry(this, rows, m_folder, u"folder", keloview_text::outputFolderLabel, PROP_DISABLED, 0, res);
  _AddPropertyMapEntry(this, rows, m_fileName, u"fileName", keloview_text::outputFileNameLabel, PROP_BUTTON, 0, res);
  _AddPropertyMapEntry(this, rows, m_fileType, u"fileType", keloview_text::movieFileTypeLabel, 0,
                       property_map_detail::extra_word(CKeloMakeMovie::MovieFileTypeLabels()), res);
  // The sampler contributes style bits to this row and to the source rows, so it has a say in how
  // each one behaves.
  _AddPropertyMapEntry(this, rows, m_outputLength, u"outputLength", keloview_text::movieOutputLength,
                       std::uint32_t(m_sampler.OutputTotalTimePropertyStyle()) | format_bits, 0, res);
  _AddPropertyMapEntry(this, rows, m_size, u"size", keloview_text::movieFrameSize, 0,
                       property_map_detail::extra_word(CKeloMakeMovie::MovieSizeLabels()), res);
  _AddPropertyMapEntry(this, rows, m_bitRate, u"bitRate", keloview_text::movieBitRate, 0,
                       property_map_detail::extra_word(CKeloMakeMovie::MovieBitrateLabels()), res);
  _AddGroupMapEntry(this, rows, keloview_text::movieSourceGroup, res);
  _AddPropertyMapEntry(this, rows, m_frameRate, u"frameRate", keloview_text::movieFrameRate,
                       std::uint32_t(m_sampler.SourceFrameCountPropertyStyle()), 0, res);
  _AddPropertyMapEntry(this, rows, m_sourceBaseTime, u"sourceBaseTime", keloview_text::movieSourceBaseTime,
                       std::uint32_t(m_sampler.SourceBaseTimePropertyStyle()), 0, res);
  _AddPropertyMapEntry(this, rows, m_sourceLength, u"sourceLength", keloview_text::movieSourceLength,
                       std::uint32_t(m_sampler.SourceTotalTimePropertyStyle()) | format_bits, 0, res);
}

void CMakeMoviePropertyItemImpl::OnPropBeforeEdit(const CKeloPropertyExchange& px) {
  if (px(m_outputLength)) {
    // Keeps the hours in line with max_output_length, which ends just before 24 hours.
    CKeloPropertyDateTime::SetMaxHours(px, 23);
  } else if (px(m_frameRate)) {
    // Without an edit control there is nothing to restrict; OnPropValidate checks the range in
    // either case.
    if (CKeloPropertyEditCtrl* edit = PX_GetEdit(px)) {
      edit->SetDigitLength(2, 0);
      edit->SetTakes(kwin::IntegerBetweenPrompt(1, 30));
    }
  }
}

void CMakeMoviePropertyItemImpl::SplitFileName() {
  pathname folder;
  CKeloString name;
  // The results go to locals because the current folder is itself an input to the split.
  split_movie_path(*m_folder, trimmed(*m_fileName), folder, name);
  *m_folder = folder;
  *m_fileName = name;
  refresh(m_folder);
  refresh(m_fileName);
}

void CMakeMoviePropertyItemImpl::ApplyFileTypeSuffix() {
  // An empty name stays empty; otherwise the suffix alone would become the name.
  if (m_fileName->IsEmpty()) return;
  pathname name(m_fileName->GetString());
  name.append_suffix(CKeloMakeMovie::FileTypeSuffix(std::uint32_t(*m_fileType)), true);
  const CKeloString changed(name.c_str());
  if (changed != *m_fileName) {
    *m_fileName = changed;
    refresh(m_fileName);
  }
}

pathname CMakeMoviePropertyItemImpl::OutputPath() const {
  pathname path(*m_folder);
  path.append_component(trimmed(*m_fileName).GetString(), u'/');
  path.backsl_to_slash();
  const char16_t* suffix = CKeloMakeMovie::FileTypeSuffix(std::uint32_t(*m_fileType));
  // A different suffix stays; the type's is appended after it.
  if (pathname::compare(path.suffix().c_str(), suffix + 1) != 0) path.append(suffix);
  return path;
}

void CMakeMoviePropertyItemImpl::OnPropAfterEdit(const CKeloPropertyExchange& px) {
  if (px(m_fileName))
    SplitFileName();
  else if (px(m_fileType))
    ApplyFileTypeSuffix();
}

bool CMakeMoviePropertyItemImpl::OnPropValidate(const CKeloPropertyExchange& px) {
  // The sampler can veto a change to any row before the checks below; rows without a check of
  // their own pass.
  if (!SamplerAccepts(px)) return false;
  if (px(m_fileName)) {
    CKeloPropertyString value;
    // Trimmed first, so a name of blanks alone is refused.
    return PX_GetValue(px, value) && !trimmed(*value).IsEmpty();
  }
  if (px(m_frameRate)) {
    CKeloPropertyInt value;
    if (PX_GetValue(px, value) && *value >= 1 && *value <= 30) return true;
    // The old rate comes back: the box says why.
    KeloMessageBox(kwin::IntegerBetweenPrompt(1, 30).GetString(), MB_ICONEXCLAMATION);
    return false;
  }
  if (px(m_outputLength)) {
    CKeloPropertyDateTime value;
    return PX_GetValue(px, value) && value->value() > 0;
  }
  return true;
}

void CMakeMoviePropertyItemImpl::OnPropClicked(const CKeloPropertyExchange& px) {
  if (!px(m_fileName)) return;
  const char16_t* suffix = CKeloMakeMovie::FileTypeSuffix(std::uint32_t(*m_fileType));
  pathname initial(*m_folder);
  initial.append_component(m_fileName->GetString(), u'/');
  const CKeloString filter = keloview_resources().getString(keloview_text::movieFilter);
  CKeloFileDialog dialog(0, suffix + 1, initial.c_str(), filter.GetString(), 0x0080080C, m_grid);
  // Without a grid to run it, the dialog runs by itself.
  const std::int64_t answer = m_grid ? m_grid->do_modal(dialog) : dialog.DoModal();
  if (answer != kwin::IDOK) return;
  pathname folder;
  CKeloString name;
  // The base folder is empty because the dialog's answer supplies the folder.
  split_movie_path(pathname(), dialog.GetPathName(), folder, name);
  *m_folder = folder;
  *m_fileName = name;
  refresh(m_folder);
  refresh(m_fileName);
}

CKeloMakeMovieDialog::CKeloMakeMovieDialog(wxWindow* parent, CKeloMakeMovieSampler& sampler)
    : CKeloMovieOptionsDialogT(parent, sampler) {}

CKeloMakeMovieDialog::~CKeloMakeMovieDialog() = default;

const CKeloLayoutMgr::LayoutInfo& CKeloMakeMovieDialog::GetLayoutInfo() const {
  // Built on the first call and shared by all instances; it links this dialog's table to the base
  // dialog's layout.
  static const CKeloLayoutMgr::LayoutInfo info = {movie_layout, &CKeloDialog::m_layoutInfo};
  return info;
}

bool CKeloMakeMovieDialog::SaveSettings() {
  CMakeMoviePropertyItemImpl& item = *m_item;
  // Repeated here because the sampler's initial name may be empty and never edited, so
  // OnPropValidate would not have seen it.
  if (trimmed(*item.m_fileName).IsEmpty()) {
    const CKeloString label = keloview_resources().getString(keloview_text::shpFilenameLabel);
    const CKeloString text = keloview_resources().formatString(keloview_text::enterValueFormat, label.GetString());
    KeloMessageBox(text.GetString(), MB_ICONEXCLAMATION);
    return false;
  }
  const pathname path = item.OutputPath();
  if (!path.query_write_file(true, nullptr)) return false;
  if (item.m_outputLength->value() <= 0) return false;
  // Works on a copy: settings without a row keep their values, and a refusal leaves m_settings
  // unchanged.
  KeloMakeMovieSettings s = m_settings;
  s.path = path;
  s.outputLength = item.m_outputLength->value();
  s.size = CKeloMakeMovie::MovieSize(*item.m_size);
  s.bitRate = CKeloMakeMovie::BitRate(*item.m_bitRate);
  s.sourceBaseTime = *item.m_sourceBaseTime;
  s.sourceLength = milliseconds(item.m_sourceLength->value());
  // The sampler sees the rate and interval it will get.
  s.frameRate = std::uint32_t(std::clamp(*item.m_frameRate, 1, 30));
  // Whole milliseconds, rounded down: 30 frames per second give 33, 1 gives 1000. The clamp above
  // also rules out a division by zero.
  s.frameInterval = 1000 / std::int64_t(s.frameRate);
  s.fileType = std::uint32_t(*item.m_fileType);
  s.skipCount = 1;
  if (!m_sampler.OnEndSetting(s)) return false;
  m_settings = s;
  return true;
}

}  // namespace Kelo
