/*
 * Carries out the default file operations by passing them to pathname, and keeps the pointer
 * through which ProjectFileOps() hands out the object in force. Folder operations first strip
 * trailing separators on a copy, since their arguments are const. A replacement is not owned here,
 * so it must stay alive until another one or null is set.
 */
#include "ui/framework/project_file_ops.h"

namespace Kelo {

bool IKeloProjectFileOps::Exists(const pathname& path) { return path.exists(); }
bool IKeloProjectFileOps::DeleteFile(const pathname& file) { return file.delete_file(); }
bool IKeloProjectFileOps::DeleteTree(const pathname& folder) {
  pathname p(folder);
  p.remove_trail_sepchars();
  return p.delete_files();
}
bool IKeloProjectFileOps::Move(const pathname& from, const pathname& to) {
  pathname a(from), b(to);
  a.remove_trail_sepchars();
  b.remove_trail_sepchars();
  return a.rename_file(b, false);
}
bool IKeloProjectFileOps::Copy(const pathname& from, const pathname& to) { return from.copy_file(to, true); }
bool IKeloProjectFileOps::TemporaryFile(pathname& out, const pathname& folder) {
  return out.temporary_file_name(folder, u".tmp");
}
bool IKeloProjectFileOps::TemporaryFolder(pathname& out, const char16_t* prefix, const pathname& folder) {
  pathname parent(folder);
  parent.remove_trail_sepchars();
  return out.create_temporary_directory(prefix, parent, false);
}

namespace {
IKeloProjectFileOps g_defaultOps;
IKeloProjectFileOps* g_ops = &g_defaultOps;
}  // namespace

IKeloProjectFileOps* SetProjectFileOps(IKeloProjectFileOps* ops) {
  // The default is reported as null, so a caller can pass the result back to restore what was
  // there before, whether that was a replacement or the default.
  IKeloProjectFileOps* previous = g_ops == &g_defaultOps ? nullptr : g_ops;
  g_ops = ops ? ops : &g_defaultOps;
  return previous;
}

IKeloProjectFileOps& ProjectFileOps() { return *g_ops; }

}  // namespace Kelo
