/*
 * Tracks, for the data identifiers of a project, the file to read, the file to write and the
 * object in memory. Load reads a file on demand; when the last reference to the object goes,
 * delete_self has it written back through Unload and Save. ProjectSave puts the data into a
 * project folder, and UpdateLoadPaths then makes that folder the new source. The manager holds
 * plain pointers to loaded objects, with a reference only for kept ones. In copy mode, identifiers
 * read from text are marked so that the copies can be separated from their originals afterwards.
 */
#include "ui/framework/data_manager.h"

#include <uuid/uuid.h>

#include <chrono>
#include <stdexcept>

#include "kernel/foundation/syslog.h"
#include "ui/framework/project.h"
#include "ui/framework/project_file_ops.h"
#include "ui/framework/project_messages.h"

namespace Kelo {

namespace {

bool g_uuidFails = false;

// 100-nanosecond units since 1601, as file times count.
std::uint64_t NowFileTime() {
  using namespace std::chrono;
  auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
  return std::uint64_t(since1970) + 116444736000000000ull;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool ReadHex(const char16_t* text, int count, std::uint32_t& out) {
  std::uint32_t v = 0;
  for (int i = 0; i < count; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return false;
    v = (v << 4) | std::uint32_t(d);
  }
  out = v;
  return true;
}

pathname FileIn(const pathname& folder, const GUID& id) {
  CKeloString text;
  CKeloProjectDataMgr::FormatIdentifier(text, id);
  return folder + text.GetString();
}

// Tells whether the entry names a file, not whether that file exists on disk.
bool HasFile(const CKeloProjectDataMgr::DataInfo& info) {
  return info.loadFolder && !info.loadFolder->path().empty() && !CKeloProjectDataMgr::IsZero(info.loadId);
}

}  // namespace

// ---- data objects ----

CKeloProjectDataImpl::CKeloProjectDataImpl(CKeloProjectDataMgr& mgr,
                                           const CKeloPropertyProjectDataIdentifierBase& identifier)
    : m_mgr(&mgr), m_identifier(&identifier) {}

CKeloProjectDataImpl::~CKeloProjectDataImpl() = default;

bool CKeloProjectDataImpl::Save(void* param, unsigned option) {
  return m_mgr ? m_mgr->Save(*m_identifier, param, option) : false;
}

// Entered when the last reference goes. Unload writes modified data back; if that fails, the entry
// keeps the object and the count raised here becomes the manager's reference, so m_deleting is
// cleared for a second pass when that reference is dropped.
void CKeloProjectDataImpl::delete_self() {
  if (m_deleting) return;
  m_deleting = true;
  // Held while it is written back, so that a reference taken and dropped
  // during SaveFile does not come here again.
  ++m_count;
  if (m_mgr) {
    m_mgr->Unload(*m_identifier, this);
    if (m_mgr && m_mgr->IsKept(*m_identifier, this)) {
      // The manager holds the one reference left.
      m_deleting = false;
      return;
    }
  }
  delete this;
}

// ---- identifiers ----

CKeloProjectDataMgr::CIdentifierGenerator::CIdentifierGenerator() {
  m_count = NowFileTime();
  if (m_count > 0x8000000000000000ull) m_count = 0x8000000000000000ull;
}

std::uint64_t CKeloProjectDataMgr::CIdentifierGenerator::Next() const {
  // Zero is skipped, also on wrap-around, because it would give an all-zero GUID, which stands for
  // no identifier.
  m_count = m_count == ~std::uint64_t(0) ? 1 : m_count + 1;
  if (m_count == 0) m_count = 1;
  return m_count;
}

void CKeloProjectDataMgr::CIdentifierGenerator::NewIdentifier(GUID& guid, bool sequential) const {
  if (!sequential && !g_uuidFails) {
    uuid_t u;
    uuid_generate(u);
    // The bytes are joined most significant first, so the text form shows them in the order they
    // were generated: 12 34 56 78 becomes 0x12345678 and prints as 12345678.
    guid.Data1 = std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3];
    guid.Data2 = std::uint16_t(u[4] << 8 | u[5]);
    guid.Data3 = std::uint16_t(u[6] << 8 | u[7]);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = u[8 + i];
    return;
  }
  std::uint64_t c = Next();
  guid = GUID();
  // The counter goes into Data4 lowest byte first: 0x0102 prints as
  // 00000000-0000-0000-0201-000000000000.
  for (int i = 0; i < 8; ++i) guid.Data4[i] = std::uint8_t(c >> (8 * i));
}

bool CKeloProjectDataMgr::SetUuidGeneratorFails(bool fails) {
  bool previous = g_uuidFails;
  g_uuidFails = fails;
  return previous;
}

// The result is written only once the whole text is read, so a failure leaves guid as it was. The
// scan stops at 37 characters, enough to tell a longer text from one of 36.
bool CKeloProjectDataMgr::ParseIdentifier(const char16_t* text, GUID& guid) {
  if (!text) return false;
  int length = 0;
  while (text[length] && length < 37) ++length;
  if (length != 36) return false;
  GUID g;
  std::uint32_t v;
  if (!ReadHex(text, 8, v)) return false;
  g.Data1 = v;
  if (!ReadHex(text + 9, 4, v)) return false;
  g.Data2 = std::uint16_t(v);
  if (!ReadHex(text + 14, 4, v)) return false;
  g.Data3 = std::uint16_t(v);
  static constexpr int starts[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text + starts[i], 2, v)) return false;
    g.Data4[i] = std::uint8_t(v);
  }
  guid = g;
  return true;
}

void CKeloProjectDataMgr::FormatIdentifier(CKeloString& text, const GUID& g) {
  text.Format(u"%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", unsigned(g.Data1), unsigned(g.Data2),
              unsigned(g.Data3), unsigned(g.Data4[0]), unsigned(g.Data4[1]), unsigned(g.Data4[2]),
              unsigned(g.Data4[3]), unsigned(g.Data4[4]), unsigned(g.Data4[5]), unsigned(g.Data4[6]),
              unsigned(g.Data4[7]));
}

// The size counts the terminator: 37 holds the full text, while 10 gets its first 9 characters.
void CKeloProjectDataMgr::FormatIdentifier(char16_t* buffer, std::size_t size, const GUID& guid) {
  if (!buffer || size == 0) return;
  CKeloString text;
  FormatIdentifier(text, guid);
  std::size_t n = std::min<std::size_t>(size - 1, std::size_t(text.GetLength()));
  for (std::size_t i = 0; i < n; ++i) buffer[i] = text.GetString()[i];
  buffer[n] = 0;
}

// A candidate must differ from the load and save identifiers of all entries, since both name
// files. If the same candidate collides twice in a row, the generator is taken to be stuck and
// m_sequential switches to the counter, which moves on with each try; the switch stays for later
// calls.
void CKeloProjectDataMgr::NewSaveIdentifier(GUID& guid) const {
  GUID previousCollision;
  bool hadCollision = false;
  for (;;) {
    GUID candidate;
    m_counter.NewIdentifier(candidate, m_sequential);
    bool collides = false;
    for (const auto& [id, info] : m_entries) {
      if (info.loadId == candidate || info.saveId == candidate) {
        collides = true;
        break;
      }
    }
    if (!collides) {
      guid = candidate;
      return;
    }
    if (hadCollision && previousCollision == candidate) m_sequential = true;
    previousCollision = candidate;
    hadCollision = true;
  }
}

// ---- the manager ----

CKeloProjectDataMgr::CKeloProjectDataMgr(CKeloProjectImpl* project) : m_project(project) {}

// Loaded objects can outlive the manager, so they are told that they are unmanaged; kept ones also
// lose the manager's reference.
CKeloProjectDataMgr::~CKeloProjectDataMgr() {
  for (auto& [id, info] : m_entries) {
    if (info.kept)
      ReleaseKept(info);
    else if (info.loaded)
      info.loaded->OnUnmanaged();
  }
  m_entries.clear();
  m_loadingFolder = nullptr;
}

CKeloProjectDataMgr::DataInfo* CKeloProjectDataMgr::FindInfo(const identifier& id) {
  auto it = m_entries.find(&id);
  return it == m_entries.end() ? nullptr : &it->second;
}

const CKeloProjectDataMgr::DataInfo* CKeloProjectDataMgr::GetDataInfo(const identifier& id) const {
  auto it = m_entries.find(&id);
  return it == m_entries.end() ? nullptr : &it->second;
}

// The key is the identifier's address, so the identifier must stay in place until Remove. A new
// entry starts with the folder now being loaded from; SetLoadIdentifier adds the file's name.
bool CKeloProjectDataMgr::Add(const identifier& id) {
  if (m_entries.count(&id)) return false;
  DataInfo info;
  info.loadFolder = m_loadingFolder;
  m_entries.emplace(&id, std::move(info));
  return true;
}

bool CKeloProjectDataMgr::Remove(const identifier& id) {
  auto it = m_entries.find(&id);
  if (it == m_entries.end()) return false;
  // The entry leaves the map before the object is released, because the release can run
  // delete_self, whose lookups must no longer find it.
  DataInfo info = std::move(it->second);
  m_entries.erase(it);
  if (info.kept) {
    KeloSysLog(syslog_error, u"ProjectData: modified data dropped with its item\n");
    ReleaseKept(info);
  } else if (info.loaded) {
    info.loaded->OnUnmanaged();
  }
  return true;
}

project_data_ptr CKeloProjectDataMgr::IsLoaded(const identifier& id) const {
  const DataInfo* info = GetDataInfo(id);
  return info ? project_data_ptr(info->loaded) : project_data_ptr();
}

bool CKeloProjectDataMgr::IsLoadFailed(const identifier& id) const {
  const DataInfo* info = GetDataInfo(id);
  return info && info->loadFailed;
}

// An object already in memory is returned as it is; otherwise the factory builds one and it reads
// the file. The entry stores only a plain pointer, so the returned pointer is what keeps the
// object alive. A failure sets loadFailed but does not stop a later call from trying again.
project_data_ptr CKeloProjectDataMgr::Load(const identifier& id, const factory_type& factory, void* param) {
  DataInfo* info = FindInfo(id);
  if (!info) return nullptr;
  if (info->loaded) return project_data_ptr(info->loaded);
  if (!HasFile(*info)) return nullptr;
  if (!factory) throw std::bad_function_call();
  pathname file = FileIn(info->loadFolder->path(), info->loadId);
  project_data_ptr data = factory(*this, id);
  if (data && data->LoadFile(file, param)) {
    data->SetModified(false);
    info = FindInfo(id);  // the factory may have touched the map
    if (!info) return nullptr;
    info->loaded = data.get();
    info->loadFailed = false;
    return data;
  }
  if (DataInfo* again = FindInfo(id)) again->loadFailed = true;
  if (data) data->OnUnmanaged();  // a failed object writes nothing back
  return nullptr;
}

// For data made in memory, not read from a file: it is marked modified so that it gets written,
// and the load file is forgotten so that old contents cannot take its place.
bool CKeloProjectDataMgr::Initialized(CKeloProjectDataImpl* data) {
  if (!data) return false;
  DataInfo* info = FindInfo(*data->DataIdentifier());
  if (!info) return false;
  info->loaded = data;
  data->SetModified(true);
  info->loadFailed = false;
  info->loadId = GUID();
  info->loadFolder = nullptr;
  return true;
}

// The load folder is no fallback here: without a save folder, data goes to the project's work
// folder, wherever it was read from.
intrusive_ptr<shared_pathname_impl> CKeloProjectDataMgr::OutputFolder(const DataInfo& info) {
  if (info.saveFolder) return info.saveFolder;
  if (!m_project) return nullptr;
  return m_project->WorkDataFolder(false);
}

// True also when nothing was written: for unmodified data, and for data whose last save failed
// unless SAVE_PROJECT_DATA_RETRY is given.
bool CKeloProjectDataMgr::Save(const identifier& id, void* param, unsigned option) {
  DataInfo* info = FindInfo(id);
  if (!info || !info->loaded) return false;
  CKeloProjectDataImpl* data = info->loaded;
  if (!(option & SAVE_PROJECT_DATA_UNMODIFIED) && !data->IsModified()) return true;
  if (!(option & SAVE_PROJECT_DATA_RETRY) && data->IsSaveFailed()) return true;
  intrusive_ptr<shared_pathname_impl> folder = OutputFolder(*info);
  if (!folder || folder->path().empty()) return false;
  if (IsZero(info->saveId)) NewSaveIdentifier(info->saveId);
  pathname file = FileIn(folder->path(), info->saveId);
  // Set before the attempt, so that a write that fails or throws leaves the mark that stops
  // repeated tries.
  data->SetSaveFailed(true);
  if (!data->SaveFile(file, param)) return false;
  data->SetModified(false);
  info = FindInfo(id);
  if (!info) return true;
  // From now on a reload reads what was just written, no longer the file the data came from.
  info->loadFolder = folder;
  info->saveFolder = folder;
  info->loadId = info->saveId;
  return true;
}

bool CKeloProjectDataMgr::Unload(const identifier& id, CKeloProjectDataImpl* data) {
  DataInfo* info = FindInfo(id);
  if (!info || info->loaded != data) return false;
  bool ok = Save(id, nullptr, SAVE_PROJECT_DATA_DEFAULT);
  info = FindInfo(id);
  if (!info) return ok;
  // The result in ok is not enough here: Save also returns true when it skips data whose earlier
  // save failed.
  if (!data->IsModified()) {
    info->loaded = nullptr;
    return ok;
  }
  // Not written: the changes would die with the object, so the entry keeps
  // it (with one reference) until a project save has written it.
  KeloSysLog(syslog_error, u"ProjectData: modified data could not be written back; kept until the project is saved\n");
  info->kept = true;
  return false;
}

bool CKeloProjectDataMgr::IsKept(const identifier& id, const CKeloProjectDataImpl* data) const {
  const DataInfo* info = GetDataInfo(id);
  return info && info->kept && info->loaded == data;
}

// The entry is cleared before release_ref, because dropping the last reference runs delete_self;
// if Unload and IsKept still found the object here, it could be kept again.
void CKeloProjectDataMgr::ReleaseKept(DataInfo& info) {
  if (!info.kept) return;
  CKeloProjectDataImpl* data = info.loaded;
  info.kept = false;
  info.loaded = nullptr;
  if (data) {
    data->OnUnmanaged();
    data->release_ref();
  }
}

// Works only on the file in the save folder, and not while the data is in memory. True means that
// the delete was asked for, not that it worked.
bool CKeloProjectDataMgr::DeleteFileW(const identifier& id) {
  DataInfo* info = FindInfo(id);
  if (!info || info->loaded) return false;
  if (!info->saveFolder || info->saveFolder->path().empty() || IsZero(info->saveId)) return false;
  ProjectFileOps().DeleteFile(FileIn(info->saveFolder->path(), info->saveId));
  return true;
}

// Loaded objects save themselves into the folder, other data is copied from its load file, and a
// missing source is passed over. The first failure ends it. Load folders and load identifiers stay
// as they were, so unloaded data can still be read from its old place.
bool CKeloProjectDataMgr::ProjectSave(const pathname& folder) {
  for (auto& [id, info] : m_entries) {
    if (IsZero(info.saveId)) NewSaveIdentifier(info.saveId);
    pathname target = FileIn(folder, info.saveId);
    if (info.loaded) {
      info.loaded->SetSaveFailed(true);
      if (!info.loaded->SaveFile(target, nullptr)) return false;
      info.loaded->SetSaveFailed(false);
    } else if (HasFile(info)) {
      pathname source = FileIn(info.loadFolder->path(), info.loadId);
      if (ProjectFileOps().Exists(source) && !ProjectFileOps().Copy(source, target)) {
        project_detail::ShowProjectMessage(keloview_text::projectDataCopyFailed, MB_ICONINFORMATION);
        return false;
      }
    }
  }
  return true;
}

// Call only after ProjectSave succeeded for the same folder, since the files named by the save
// identifiers become the ones to load.
void CKeloProjectDataMgr::UpdateLoadPaths(const pathname& folder) {
  intrusive_ptr<shared_pathname_impl> shared(new shared_pathname_impl(folder));
  for (auto& [id, info] : m_entries) {
    info.loadFolder = shared;
    info.loadId = info.saveId;
    // Kept data was written into this folder by the project save.
    ReleaseKept(info);
  }
}

// Creates the save identifier on first use, except in copy mode, where an entry without one gives
// all zeros. The result points into text.
const char16_t* CKeloProjectDataMgr::GetSaveIdentifier(const identifier& id, CKeloString& text) {
  DataInfo* info = FindInfo(id);
  if (!info) {
    text.Empty();
    return text.GetString();
  }
  if (!m_copyMode && IsZero(info->saveId)) NewSaveIdentifier(info->saveId);
  FormatIdentifier(text, info->saveId);
  return text.GetString();
}

// Text that does not parse counts as no file and still returns true; false means that the
// identifier has no entry.
bool CKeloProjectDataMgr::SetLoadIdentifier(const identifier& id, const char16_t* text) {
  DataInfo* info = FindInfo(id);
  if (!info) return false;
  GUID g;
  info->loadId = ParseIdentifier(text, g) ? g : GUID();
  info->copied = m_copyMode;
  return true;
}

void CKeloProjectDataMgr::BeginCopyMode() {
  if (m_copyMode) return;
  m_copyMode = true;
  for (auto& [id, info] : m_entries) info.copied = false;
}

// Ends a copy within one project. A copy whose load identifier equals another entry's shares that
// file: it takes over the load folder, and both save identifiers are cleared so that the next save
// gives each its own file name.
void CKeloProjectDataMgr::EndCopyMode() {
  if (!m_copyMode) return;
  m_copyMode = false;
  for (auto& [id, info] : m_entries) {
    if (!info.copied) continue;
    info.copied = false;
    if (DataInfo* original = FindOriginal(&info)) {
      info.saveId = GUID();
      original->saveId = GUID();
      info.loadFolder = original->loadFolder;
    }
  }
}

void CKeloProjectDataMgr::EndTempOutputMode() {
  if (!m_copyMode) return;
  m_copyMode = false;
  for (auto& [id, info] : m_entries) info.copied = false;
}

// Ends a copy from another project. The load identifier of a copied entry is the save identifier
// the source wrote as text, so the source entry is found by that value and its file is copied
// here. A null source just ends the mode.
bool CKeloProjectDataMgr::EndImportMode(const CKeloProjectDataMgr* source) {
  if (!source) {
    m_copyMode = false;
    return true;
  }
  if (!m_copyMode) return false;
  m_copyMode = false;
  for (auto& [id, info] : m_entries) {
    if (!info.copied) continue;
    info.copied = false;
    const DataInfo* sourceInfo = nullptr;
    for (const auto& [sid, sinfo] : source->m_entries) {
      if (sinfo.saveId == info.loadId) {
        sourceInfo = &sinfo;
        break;
      }
    }
    if (sourceInfo && !ImportData(&info, source, sourceInfo)) {
      project_detail::ShowProjectMessage(keloview_text::projectDataCopyFailed, MB_ICONINFORMATION);
      return false;
    }
  }
  return true;
}

bool CKeloProjectDataMgr::ImportData(DataInfo* info, const CKeloProjectDataMgr*, const DataInfo* sourceInfo) {
  if (!HasFile(*sourceInfo)) return true;
  intrusive_ptr<shared_pathname_impl> folder = OutputFolder(*info);
  if (!folder || folder->path().empty()) return false;
  GUID fresh;
  NewSaveIdentifier(fresh);
  pathname from = FileIn(sourceInfo->loadFolder->path(), sourceInfo->loadId);
  // An item saved without data has an identifier but no file: nothing to copy.
  if (!ProjectFileOps().Exists(from)) return true;
  if (!ProjectFileOps().Copy(from, FileIn(folder->path(), fresh))) return false;
  // The entry changes only after the copy succeeded; the fresh identifier keeps the imported file
  // apart from those this manager already knows.
  info->saveFolder = folder;
  info->loadFolder = folder;
  info->loadId = fresh;
  info->saveId = fresh;
  return true;
}

CKeloProjectDataMgr::DataInfo* CKeloProjectDataMgr::FindOriginal(const DataInfo* info) {
  for (auto& [id, other] : m_entries)
    if (&other != info && other.loadId == info->loadId) return &other;
  return nullptr;
}

const CKeloProjectDataMgr::DataInfo* CKeloProjectDataMgr::FindSourceInfo(const DataInfo* info) const {
  for (const auto& [id, other] : m_entries)
    if (other.saveId == info->loadId) return &other;
  return nullptr;
}

// ---- the identifier value ----

CKeloPropertyProjectDataIdentifierBase::CKeloPropertyProjectDataIdentifierBase(CKeloProjectItemImpl* item)
    : m_item(item) {
  // An item without a project gets no entry, and the text calls below then yield empty text or
  // false.
  if (item && item->Project()) {
    m_mgr = &item->Project()->DataMgr();
    m_mgr->Add(*this);
  }
}

CKeloPropertyProjectDataIdentifierBase::~CKeloPropertyProjectDataIdentifierBase() {
  if (m_mgr && m_item && m_item->Project()) m_mgr->Remove(*this);
}

CKeloProjectDataMgr* CKeloPropertyProjectDataIdentifierBase::DataMgr() const {
  // The manager is handed out only while the item still has a project, the same test the
  // destructor makes before Remove.
  return m_item && m_item->Project() ? m_mgr : nullptr;
}

const char16_t* CKeloPropertyProjectDataIdentifierBase::GetTextRaw(std::uint32_t, std::int64_t,
                                                                    CKeloString& buffer) const {
  if (!m_mgr) {
    buffer.Empty();
    return buffer.GetString();
  }
  return m_mgr->GetSaveIdentifier(*this, buffer);
}

bool CKeloPropertyProjectDataIdentifierBase::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  return m_mgr && m_mgr->SetLoadIdentifier(*this, text);
}

const char16_t* CKeloPropertyProjectDataIdentifierBase::GetDisplayText(std::uint32_t, std::int64_t,
                                                                        CKeloString& buffer,
                                                                        const EllipsisInfo*) const {
  CKeloString word = keloview_resources().getString(keloview_text::projectDataWord);
  buffer.Format(u"(%s)", word.GetString());
  return buffer.GetString();
}

}  // namespace Kelo
