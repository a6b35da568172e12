// hydrorun's entry: the arguments as wide strings for the program's wmain.
#include <csignal>
#include <cstdio>
#include <new>
#include <vector>

#include "calc/run/shell/calc_app.h"
#include "kernel/foundation/kelo_string.h"

int main(int argc, char** argv, char** envp) {
  // A console that closes (`hydrorun ... | head`) must not end the run: a
  // failed write is the log's to note (VelCheckConsole).
  ::signal(SIGPIPE, SIG_IGN);
  // Nor may a file-size limit (`ulimit -f`): the write fails with EFBIG and
  // the run ends as on a full disk, with its message and summary.
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    std::vector<CKeloString> args, env;
    for (int i = 0; i < argc; ++i) args.push_back(Kelo::from_utf8(argv[i]));
    for (char** e = envp; e && *e; ++e) env.push_back(Kelo::from_utf8(*e));
    std::vector<const char16_t*> wargv, wenvp;
    for (const auto& a : args) wargv.push_back(a.GetString());
    wargv.push_back(nullptr);
    for (const auto& e : env) wenvp.push_back(e.GetString());
    wenvp.push_back(nullptr);
    return wmain(argc, wargv.data(), wenvp.data());
  } catch (const std::bad_alloc&) {
    std::fputs("hydrorun: out of memory\n", stderr);
    return exitOutOfMemory;
  }
}
