#pragma once
// Kelo::CKeloProjectDataMgr: per-item data files of a project. Each datum
// lives in a file of its own in the project's data folder, named by a GUID
// in text form; the item holds only the identifier, through a
// CKeloPropertyProjectDataIdentifierBase value. The manager knows for every
// such value where its file is now, under which identifier it is written
// next and which data object is loaded; it loads on demand, writes modified
// data back to the project's work folder when the last user lets go,
// assembles every file into the new data folder when the project is saved
// and copies files when items are imported or copied.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/text_utils.h"
#include "ui/keloview_export.h"
#include "ui/property/property_value.h"

namespace Kelo {

class CKeloProjectImpl;
class CKeloProjectItemImpl;
class CKeloProjectDataMgr;
class CKeloProjectDataImpl;
class CKeloPropertyProjectDataIdentifierBase;

// Bits of a save request.
enum SaveProjectDataOption : unsigned {
  SAVE_PROJECT_DATA_DEFAULT = 0,
  SAVE_PROJECT_DATA_UNMODIFIED = 1,  // write even when not modified
  SAVE_PROJECT_DATA_RETRY = 2,       // write even when the previous write failed
};

// The base of data objects; concrete kinds read and write their own files.
// Counted by intrusive pointers; the last release writes modified data back.
class KELOVIEW_API CKeloProjectDataImpl {
 public:
  virtual ~CKeloProjectDataImpl();
  CKeloProjectDataImpl(const CKeloProjectDataImpl&) = delete;
  CKeloProjectDataImpl& operator=(const CKeloProjectDataImpl&) = delete;
  void add_ref() const { ++m_count; }
  void release_ref() const {
    if (--m_count == 0) const_cast<CKeloProjectDataImpl*>(this)->delete_self();
  }
  virtual bool LoadFile(const pathname& file, void* param) = 0;
  virtual bool SaveFile(const pathname& file, void* param) = 0;

  const CKeloPropertyProjectDataIdentifierBase* DataIdentifier() const { return m_identifier; }
  bool IsModified() const { return m_modified; }
  void SetModified(bool modified) const {
    m_modified = modified;
    m_saveFailed = false;
  }
  void SetSaveFailed(bool failed) const { m_saveFailed = failed; }
  bool IsSaveFailed() const { return m_saveFailed; }
  bool IsManaged() const { return m_mgr != nullptr; }
  bool Save(void* param, unsigned option);

 protected:
  CKeloProjectDataImpl(CKeloProjectDataMgr& mgr, const CKeloPropertyProjectDataIdentifierBase& identifier);
  void OnUnmanaged() { m_mgr = nullptr; }

 private:
  friend class CKeloProjectDataMgr;
  // The last reference went: written back when still managed, then deleted.
  void delete_self();

  mutable std::int32_t m_count = 0;
  CKeloProjectDataMgr* m_mgr;
  const CKeloPropertyProjectDataIdentifierBase* m_identifier;
  mutable bool m_modified = false;
  mutable bool m_saveFailed = false;
  bool m_deleting = false;
};

using project_data_ptr = intrusive_ptr<CKeloProjectDataImpl>;

class KELOVIEW_API CKeloProjectDataMgr {
 public:
  using identifier = CKeloPropertyProjectDataIdentifierBase;
  using factory_type = std::function<project_data_ptr(CKeloProjectDataMgr&, const identifier&)>;

  struct DataInfo {
    GUID loadId;
    GUID saveId;
    intrusive_ptr<shared_pathname_impl> loadFolder;
    intrusive_ptr<shared_pathname_impl> saveFolder;
    CKeloProjectDataImpl* loaded = nullptr;
    bool loadFailed = false;
    bool copied = false;
    bool kept = false;  // modified data whose write-back failed, held by the entry
  };

  class KELOVIEW_API CIdentifierGenerator {
   public:
    CIdentifierGenerator();
    void NewIdentifier(GUID& guid, bool sequential) const;
    // The next counter value (never 0).
    std::uint64_t Next() const;

   private:
    mutable std::uint64_t m_count;
  };

  explicit CKeloProjectDataMgr(CKeloProjectImpl* project);
  ~CKeloProjectDataMgr();
  CKeloProjectDataMgr(const CKeloProjectDataMgr&) = delete;
  CKeloProjectDataMgr& operator=(const CKeloProjectDataMgr&) = delete;

  void SetEnabled(bool enabled) { m_enabled = enabled; }
  bool IsEnabled() const { return m_enabled; }
  CKeloProjectImpl* Project() const { return m_project; }

  bool Add(const identifier& id);
  bool Remove(const identifier& id);
  project_data_ptr IsLoaded(const identifier& id) const;
  bool IsLoadFailed(const identifier& id) const;
  project_data_ptr Load(const identifier& id, const factory_type& factory, void* param);
  bool Initialized(CKeloProjectDataImpl* data);
  bool Save(const identifier& id, void* param, unsigned option);
  bool DeleteFileW(const identifier& id);

  bool ProjectSave(const pathname& folder);
  void UpdateLoadPaths(const pathname& folder);
  void SetLoadingDataFolder(const intrusive_ptr<shared_pathname_impl>& folder) { m_loadingFolder = folder; }

  const char16_t* GetSaveIdentifier(const identifier& id, CKeloString& text);
  bool SetLoadIdentifier(const identifier& id, const char16_t* text);

  // Modes for copies and imports.
  void BeginCopyMode();
  void EndCopyMode();
  void EndTempOutputMode();
  bool EndImportMode(const CKeloProjectDataMgr* source);
  bool IsCopyMode() const { return m_copyMode; }

  const DataInfo* GetDataInfo(const identifier& id) const;
  std::size_t EntryCount() const { return m_entries.size(); }

  static bool ParseIdentifier(const char16_t* text, GUID& guid);
  static void FormatIdentifier(CKeloString& text, const GUID& guid);
  static void FormatIdentifier(char16_t* buffer, std::size_t size, const GUID& guid);
  static bool IsZero(const GUID& guid) { return guid == GUID(); }

  // Tests make the system generator fail; returns the previous setting.
  static bool SetUuidGeneratorFails(bool fails);

 private:
  friend class CKeloProjectDataImpl;
  bool ImportData(DataInfo* info, const CKeloProjectDataMgr* source, const DataInfo* sourceInfo);
  bool Unload(const identifier& id, CKeloProjectDataImpl* data);
  bool IsKept(const identifier& id, const CKeloProjectDataImpl* data) const;
  static void ReleaseKept(DataInfo& info);
  void NewSaveIdentifier(GUID& guid) const;
  DataInfo* FindInfo(const identifier& id);
  DataInfo* FindOriginal(const DataInfo* info);
  const DataInfo* FindSourceInfo(const DataInfo* info) const;
  // The folder of data written outside a project save: the entry's save
  // folder, else the project's work data folder; null when there is none.
  intrusive_ptr<shared_pathname_impl> OutputFolder(const DataInfo& info);

  CKeloProjectImpl* m_project;
  intrusive_ptr<shared_pathname_impl> m_loadingFolder;
  std::map<const identifier*, DataInfo> m_entries;
  CIdentifierGenerator m_counter;
  mutable bool m_sequential = false;
  bool m_copyMode = false;
  bool m_enabled = true;
};

// The property value of an item that names its data file.
class KELOVIEW_API CKeloPropertyProjectDataIdentifierBase : public CKeloPropertyValue {
 public:
  // The item must already belong to a project.
  explicit CKeloPropertyProjectDataIdentifierBase(CKeloProjectItemImpl* item);
  ~CKeloPropertyProjectDataIdentifierBase() override;
  CKeloPropertyProjectDataIdentifierBase(const CKeloPropertyProjectDataIdentifierBase&) = delete;
  CKeloPropertyProjectDataIdentifierBase& operator=(const CKeloPropertyProjectDataIdentifierBase&) = delete;

  CKeloProjectItemImpl* Item() const { return m_item; }
  CKeloProjectDataMgr* DataMgr() const;

  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const EllipsisInfo* ellipsis) const override;

 private:
  CKeloProjectItemImpl* m_item;
  // The manager it registered with (the project may be closed first).
  CKeloProjectDataMgr* m_mgr = nullptr;
};

}  // namespace Kelo
