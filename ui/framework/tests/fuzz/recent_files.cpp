// The recent-file list of a module's configuration from outside bytes: read
// from its section, shown as menu texts, written back and read again to the
// same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/foundation/syslog.h"
#include "kernel/xml/configuration.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/recent_file_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  static bool quiet = (KeloGetSysLog().set_disable_output(true), true);
  (void)quiet;
  static CKeloModuleMgr mgr;
  static CKeloModule module{mgr};
  xbuffer bytes(size, 1);
  if (size) std::memcpy(bytes.data(), data, size);
  xml::CConfiguration conf;
  xml::LoadErrorInfo error;
  if (!conf.loadDocument(bytes, &error, u"configuration")) return 0;
  CKeloRecentFileList list;
  if (!list.Init(module, 40100, 8)) std::abort();
  if (!list.Load(conf, u"recentProjects")) return 0;
  if (list.size() > list.Capacity()) std::abort();
  for (std::size_t i = 0; i < list.size(); ++i) (void)CKeloRecentFileList::MenuText(i, list.Get(i));
  list.Add(pathname(u"/fuzz/added.prj"));
  if (!list.Save(conf, u"recentProjects")) return 0;
  CKeloRecentFileList again;
  again.Init(module, 40100, 8);
  if (!again.Load(conf, u"recentProjects") || again.size() != list.size()) std::abort();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!(again.Get(i) == list.Get(i))) std::abort();
  return 0;
}
