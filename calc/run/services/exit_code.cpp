#include "calc/run/services/exit_code.h"

#include "calc/run/shell/calc_app.h"

int32_t MeshDataExitCode(int kind) {
  static constexpr int32_t codes[] = {exitMeshData1, exitMeshData2, exitMeshData3,
                                      exitMeshData4, exitMeshData5, exitMeshData6};
  return kind >= 1 && kind <= 6 ? codes[kind - 1] : 0;
}

bool CVelExitCode::Set(int32_t code) {
  Kelo::ex_lock lock(m_lock);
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

void SetExitCode(int32_t code) { TheCalcApp().ExitCode().Set(code); }
int32_t GetExitCode() { return TheCalcApp().ExitCode().Get(); }
