/*
 * Keeps the first failure code of the process behind a lock. UseExitCode must run before
 * SetExitCode or GetExitCode, since both go through its pointer.
 */
#include "calc/run/services/exit_code.h"

namespace {

// The process's code, handed in by the application object at start-up.
CVelExitCode* g_processExitCode = nullptr;

}  // namespace

int32_t MeshDataExitCode(int kind) {
  // A table, as the codes are not consecutive: kind 5 gives 48, kind 6 gives 50.
  static constexpr int32_t codes[] = {exitMeshData1, exitMeshData2, exitMeshData3,
                                      exitMeshData4, exitMeshData5, exitMeshData6};
  return kind >= 1 && kind <= 6 ? codes[kind - 1] : 0;
}

bool CVelExitCode::Set(int32_t code) {
  Kelo::ex_lock lock(m_lock);
  // 0 means nothing recorded yet.
  if (m_code != 0) return false;
  m_code = code;
  return true;
}

int32_t CVelExitCode::Get() const {
  Kelo::ex_lock lock(m_lock);
  return m_code;
}

void CVelExitCode::Reset() {
  Kelo::ex_lock lock(m_lock);
  m_code = 0;
}

void UseExitCode(CVelExitCode& code) { g_processExitCode = &code; }
void SetExitCode(int32_t code) { g_processExitCode->Set(code); }
int32_t GetExitCode() { return g_processExitCode->Get(); }
