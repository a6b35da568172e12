/*
 * Turns typed movie paths into a full folder text and a bare file name, and builds the property
 * rows of a movie options item. Rows from the derived item come first, then those the sampler adds
 * under its own heading. The same sampler is asked later whether an edit is acceptable.
 */
#include "ui/map/movie_options_dialog.h"

namespace Kelo {

CKeloString trimmed(const CKeloString& text) {
  CKeloString t(text);
  t.Trim();
  return t;
}

pathname movie_folder_text(const pathname& folder) {
  if (folder.empty()) return folder;
  pathname full = folder.get_full_pathname();
  if (full.empty()) full = folder;
  full.backsl_to_slash();
  full.append_sepchar(u'/');
  return full;
}

void split_movie_path(const pathname& folder, const CKeloString& name, pathname& folderOut, CKeloString& nameOut) {
  // A full path typed or chosen replaces the folder.
  pathname joined(name.GetString());
  if (!joined.is_absolute()) {
    // A relative name is joined to the folder, so folder C:/out with name sub/a.wmv gives
    // C:/out/sub/ and a.wmv.
    joined = folder.empty() ? pathname(u".") : folder;
    joined.append_component(name.GetString(), u'/');
  }
  pathname full = joined.get_full_pathname();
  if (full.empty()) full = joined;
  full.backsl_to_slash();
  pathname dir, file;
  full.split(dir, file);
  folderOut = movie_folder_text(dir);
  nameOut = CKeloString(file.c_str());
}

CKeloMovieOptionsItem::CKeloMovieOptionsItem(const char16_t* name, CKeloMakeMovieSampler& sampler,
                                             CKeloPropertyCtrl* grid)
    : CKeloPropertyItemImpl(CKeloString(name)), m_sampler(sampler), m_grid(grid) {}

CKeloMovieOptionsItem::~CKeloMovieOptionsItem() = default;

void CKeloMovieOptionsItem::BuildMap() {
  // Dropping the old rows lets a rebuild start afresh. AddRows is pure virtual here, so BuildMap
  // must run after construction.
  m_rows.clear();
  AddRows(m_rows);
  if (m_sampler.HasOptionSettings()) {
    _AddGroupMapEntry(this, m_rows, keloview_text::movieOptionGroup, &keloview_resources());
    CKeloMakeMovieOptions options(this, m_rows);
    m_sampler.OnSetOptionProps(options);
  }
  _FinishPropertyMapEntry(m_map, m_rows);
}

bool CKeloMovieOptionsItem::SamplerAccepts(const CKeloPropertyExchange& px) {
  return !m_sampler.HasOptionSettings() || m_sampler.OnOptionPropValidate(px);
}

void CKeloMovieOptionsItem::refresh(const CKeloPropertyValue& value) {
  if (m_grid && m_grid->GetWxWindow()) m_grid->refresh_item(this, &value);
}

}  // namespace Kelo
