#include "ui/framework/keloview_resources.h"

#include "keloview_dialogs.h"

namespace Kelo {

namespace {

const char g_module_marker = 0;

const resource_id_name_pair string_rows[] = {
    {keloview_text::unknownError, u"unknownError"},
    {keloview_text::querySaveValues, u"querySaveValues"},
    {keloview_text::queryQuitProcess, u"queryQuitProcess"},
    {keloview_text::menuSize, u"menuSize"},
    {keloview_text::labelZScale, u"labelZScale"},
};

const resource_initialize_data resource_data = {
    string_rows,          std::size(string_rows),   keloview_text::count,     keloview_dialog_names,
    keloview_dialog_name_rows, keloview_control_names, keloview_control_name_rows};

}  // namespace

const void* keloview_module() { return &g_module_marker; }

resource_mgr& keloview_resources() {
  // Built on first use during the library's start-up, kept to process exit.
  static resource_mgr* mgr = new resource_mgr(u"keloview.res.xml", resource_data);
  return *mgr;
}

}  // namespace Kelo
