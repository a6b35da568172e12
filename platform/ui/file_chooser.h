#pragma once
// File and folder choosers behind one interface: the toolkit's file and
// folder dialogs, or a scripted chooser in tests. A request says what to
// choose and how; `accept` is asked about each confirmed choice and may
// refuse it, which opens the chooser again at that place; a custom button
// reaches `on_button` with a session that reads the chooser's state and can
// close it.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

// File dialog flags in the usual numbering.
constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
                OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000,
                OFN_ENABLESIZING = 0x800000;

struct chooser_request {
  enum class kind { open_file, save_file, folder } what = kind::open_file;
  HWND parent;
  std::u16string title;
  std::u16string initial_dir;
  std::u16string initial_name;
  std::u16string default_ext;
  // "Text|pattern|Text|pattern||" as file dialogs take it.
  std::u16string filter;
  DWORD flags = 0;
  // A labelled choice among texts (the encoding); shown when not empty.
  std::u16string choice_label;
  std::vector<std::u16string> choice_items;
  int choice_selected = -1;
  // A push button of our own: its id and text; none for id 0.
  unsigned button_id = 0;
  std::u16string button_text;
};

struct chooser_result {
  int result = IDCANCEL;
  std::vector<std::u16string> paths;  // full paths
  int choice_selected = -1;           // read back whatever the result
};

// The state of a running chooser, for a custom button's handler.
class KWIN_API chooser_session {
 public:
  virtual ~chooser_session();
  virtual std::u16string selection() const = 0;
  virtual std::u16string folder() const = 0;
  virtual std::u16string name_text() const = 0;
  // Ends the chooser, confirmed (with the given path as its choice) or not.
  virtual void close(bool ok, const std::u16string& path) = 0;
};

class KWIN_API file_chooser {
 public:
  virtual ~file_chooser();
  virtual void run(const chooser_request& request, chooser_result& result,
                   const std::function<bool(const std::u16string&)>& accept,
                   const std::function<void(unsigned, chooser_session&)>& on_button) = 0;
};

// A saved file's name with the default extension ("legend" or ".legend")
// appended when its last part has none; otherwise the path as it is.
KWIN_API std::u16string with_default_extension(const std::u16string& path, const std::u16string& ext);

// The entry of a filter ("Text|*.a;*.b|Text|*.c||") whose patterns name
// the extension of the file name (case ignored; "*.*" names none), the
// first such; -1 for none.
KWIN_API int filter_index_for(const std::u16string& filter, const std::u16string& name);

// The chooser in use: the toolkit's unless one was installed.
KWIN_API file_chooser& current_file_chooser();
// Installs a chooser (null: the toolkit's again); returns the previous one.
KWIN_API file_chooser* set_file_chooser(file_chooser* chooser);

}  // namespace kwin
