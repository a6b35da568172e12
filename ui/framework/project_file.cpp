// Saving, loading and importing the project file.
#include <string_view>

#include "kernel/foundation/syslog.h"
#include "kernel/xml/xml_document.h"
#include "platform/ui/exceptions.h"
#include "ui/base/cancel_exception.h"
#include "ui/framework/project.h"
#include "ui/framework/project_messages.h"
#include "ui/framework/project_save_transaction.h"
#include "ui/property/property_ctrl.h"

namespace Kelo {

using project_detail::ShowProjectMessage;

namespace {
// Icon shared by the save, load and import failure messages.
constexpr unsigned warning = MB_ICONEXCLAMATION;

// Restores a pointer member when the scope ends.
template <class T>
class Restore {
 public:
  // Remembers the old value before the slot is overwritten. The slot is held by reference, so it
  // must outlive this object.
  Restore(T& slot, T value) : m_slot(slot), m_old(slot) { slot = value; }
  // Runs on early returns and exceptions too, so the slot cannot keep the temporary value.
  ~Restore() { m_slot = m_old; }

 private:
  T& m_slot;
  T m_old;
};

// Strips spaces, tabs and line ends from both ends and leaves inner ones alone: " bad tag \r\n"
// becomes "bad tag". Text made only of blanks gives an empty string.
CKeloString Trimmed(const CKeloString& text) {
  // The view points into the text's own buffer, so the result is copied out with its length before
  // returning.
  std::u16string_view v(text.GetString(), size_t(text.GetLength()));
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!v.empty() && blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && blank(v.back())) v.remove_suffix(1);
  return CKeloString(v.data(), int(v.size()));
}
}  // namespace

// On false the caller reads the reason from doc.last_parse_error(), so an override that fails
// should leave it meaningful.
bool CKeloProjectImpl::LoadXmlDocument(dom::document& doc, const pathname& file) {
  return doc.load_file(file.native());
}

// This version returns only true, so a failed write can reach SaveProjectFile only as an
// exception. An override may also return false, which is reported there without a detail text.
bool CKeloProjectImpl::SaveXmlDocument(dom::document& doc, const pathname& file) {
  xml::saveDocument(doc, file);
  return true;
}

// Builds the new file and data folder under temporary names and switches to them in Commit. The
// project's paths and modified mark change only after that, so a failed save leaves the project
// marked as modified. A null or empty name, or one equal to the current name, skips the rename.
bool CKeloProjectImpl::SaveProjectFile(const pathname& file, const char16_t* name) {
  if (!OnQuerySaveProject(file)) return false;
  if (name && *name && std::u16string_view(name) != std::u16string_view(Name().GetString())) {
    Rename(name);
    OnProjectNameChanged();
  }
  OnBeforeSaveProject();
  try {
    SetFileNameData names;
    // The new paths are worked out into a local structure and not yet applied, because the items
    // still belong to the old location until the commit.
    SetupSetFileName(file, names);
    CKeloProjectSaveTransaction transaction(names.file, m_dataMgr.IsEnabled());
    if (transaction.Prepare_() != CKeloProjectSaveTransaction::Prepare::ok) return false;
    bool written;
    {
      // While the items save, SavingProjectFolder() gives them the folder of the new file. It
      // points at a local, so the inner scope must end before names does.
      Restore<const pathname*> saving(m_savingProjectFolder, &names.folder);
      dom::document doc = xml::createDocument(ProjectEncoding());
      dom::node fragment = doc.create_fragment();
      Save(doc, fragment);
      doc.as_node().append_child(fragment);
      written = SaveXmlDocument(doc, transaction.TempFile());
    }
    // A false result carries no exception text, so the message has an empty detail.
    if (!written) {
      KeloSysLog(syslog_error, u"SaveProjectFile: %s\n", file.c_str());
      ShowProjectMessage(keloview_text::projectSaveFailed, warning, file.c_str(), u"");
      return false;
    }
    // Every data file must be in the new folder before the old one goes:
    // a partial folder would lose the data of the files not written.
    if (m_dataMgr.IsEnabled() && !m_dataMgr.ProjectSave(transaction.TempDataFolder())) {
      KeloSysLog(syslog_error, u"SaveProjectFile: %s: data files not written\n", file.c_str());
      ShowProjectMessage(keloview_text::projectSaveFailed, warning, file.c_str(), u"");
      return false;
    }
    if (!transaction.Commit()) return false;
    // Needs the committed target folder: the data manager must stop using paths from before the
    // switch.
    if (m_dataMgr.IsEnabled()) m_dataMgr.UpdateLoadPaths(transaction.TargetDataFolder());
    CommitSetFileName(names);
    SetFileName(file);
    // Cleared last, once the file, the data and the paths agree.
    if (m_modified) SetModified(false);
    // The grid shows this project's own properties, which may include the name and path just
    // changed.
    if (m_propCtrl && m_propCtrl->GetCurrentProperty().get() == this) m_propCtrl->invalidate(nullptr, false);
    OnAfterSaveProject();
    return true;
  } catch (const std::exception& e) {
    CKeloString message = from_utf8(e.what());
    KeloSysLog(syslog_error, u"SaveProjectFile: %s: %s\n", file.c_str(), message.GetString());
    ShowProjectMessage(keloview_text::projectSaveFailed, warning, file.c_str(), message.GetString());
    return false;
  }
}

// Returns false with cancelled set when the user-cancel exception ended the load, and no message
// is shown then. Other false results have already been reported, so the caller need not report
// them again.
bool CKeloProjectImpl::LoadProjectFile(const pathname& file, bool& cancelled) {
  cancelled = false;
  CKeloString missing = keloview_resources().getString(keloview_text::projectFileMissing);
  if (!file.is_regular_file()) {
    ShowProjectMessage(keloview_text::projectLoadFailed, warning, file.c_str(), missing.GetString());
    return false;
  }
  try {
    dom::document doc = xml::createDocument(nullptr);
    if (!LoadXmlDocument(doc, file)) {
      const dom::parse_error& error = doc.last_parse_error();
      CKeloString reason = Trimmed(error.reason);
      KeloSysLog(syslog_error, u"LoadProjectFile: %s: %d: %d: %s\n", file.c_str(), int(error.line),
                 int(error.column), reason.GetString());
      CKeloString detail = reason;
      if (error.line >= 1 && error.column >= 0) {
        CKeloString line, column;
        line.Format(u"%ld", long(error.line));
        column.Format(u"%ld", long(error.column));
        detail = keloview_resources().formatString(keloview_text::projectParseDetail, reason.GetString(),
                                                   line.GetString(), column.GetString());
      }
      ShowProjectMessage(keloview_text::projectLoadFailed, warning, file.c_str(), detail.GetString());
      return false;
    }
    // The hook works on a copy of the path and may change it. The original is kept for messages
    // and for the comparison after loading.
    pathname working(file);
    OnAfterLoadXmlDocument(doc, working);
    dom::node root = doc.root_element();
    CKeloString rootName = root ? root.name() : CKeloString();
    const char16_t* tag = TagName();
    // Checked before SetFileName, so a file of another kind does not change the project's paths. A
    // project without a tag name cannot load a file.
    if (!root || !tag || std::u16string_view(rootName.GetString()) != std::u16string_view(tag)) {
      KeloSysLog(syslog_error, u"LoadProjectFile: Unexpected root element: %s: %s\n", file.c_str(),
                 rootName.GetString());
      CKeloString detail = keloview_resources().getString(keloview_text::projectWrongRoot);
      ShowProjectMessage(keloview_text::projectLoadFailed, warning, file.c_str(), detail.GetString());
      return false;
    }
    SetFileName(working);
    {
      struct LoadingFolder {
        CKeloProjectDataMgr& mgr;
        // Takes the loading folder away from the data manager even when Load throws.
        ~LoadingFolder() { mgr.SetLoadingDataFolder(nullptr); }
      } guard{m_dataMgr};
      m_dataMgr.SetLoadingDataFolder(m_dataFolder);
      Load(root);
    }
    OnAfterLoadProject();
    // Comes after Load so that it overrides marks set while loading. The project starts unmodified
    // unless the hook changed the path, in which case the file under the new path still has to be
    // written.
    SetModified(working != file);
    if (m_propCtrl && m_propCtrl->GetCurrentProperty().get() == this) m_propCtrl->invalidate(nullptr, false);
    return true;
  } catch (kwin::CException* e) {
    // Framework exceptions are thrown by pointer, and cancelling is recognised by the address of
    // one shared object, not by type. Others are rethrown undeleted, so the outer handler owns
    // them.
    if (e == static_cast<kwin::CException*>(&KeloCancelException())) {
      cancelled = true;
      e->Delete();
      return false;
    }
    throw;
  } catch (const std::exception& e) {
    CKeloString message = from_utf8(e.what());
    KeloSysLog(syslog_error, u"LoadProjectFile: %s: %s\n", file.c_str(), message.GetString());
    ShowProjectMessage(keloview_text::projectLoadFailed, warning, file.c_str(), message.GetString());
    return false;
  }
}

// Copies the source by saving it to a document in memory and loading that element into this
// project. Existing items keep their values because item Load skips those without
// PROJECT_ITEM_IMPORTED while m_importing is set.
bool CKeloProjectImpl::ImportProject(intrusive_ptr<CKeloProjectImpl>& source) {
  bool importing = m_importing;
  try {
    dom::document doc = xml::createDocument(ProjectEncoding());
    dom::node fragment = doc.create_fragment();
    dom::node element = source->Save(doc, fragment);
    // Marks from an earlier import must go before loading, or those older items would be loaded
    // over again. Items created during this import get the mark in their constructor.
    ModifyMiscFlagsHierarchically(PROJECT_ITEM_IMPORTED, 0);
    SetModified(true);
    OnBeforeImportProject();
    m_dataMgr.BeginCopyMode();
    m_importing = true;
    Load(element);
    // Restored before OnAfterImport, so items created or loaded from there on are handled
    // normally.
    m_importing = importing;
    OnAfterImport();
    if (!m_dataMgr.EndImportMode(&source->DataMgr())) return false;
    OnAfterImportProject();
    return true;
  } catch (const std::exception& e) {
    // The exception may come before or after the flag was set; restoring the saved value is right
    // in both cases. The null passed below ends the import without a source to take data from.
    m_importing = importing;
    m_dataMgr.EndImportMode(nullptr);
    CKeloString message = from_utf8(e.what());
    KeloSysLog(syslog_error, u"ImportProject: %s\n", message.GetString());
    ShowProjectMessage(keloview_text::projectImportFailed, warning, message.GetString());
    return false;
  }
}

}  // namespace Kelo
