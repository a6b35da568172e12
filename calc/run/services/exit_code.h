#pragma once
// The process exit code of hydrorun and the codes it can take. The code is
// written by the main thread and by the simulation thread; the first code
// recorded wins, so the earliest failure decides what the launcher sees.
#include <cstdint>

#include "kernel/foundation/ex_lock.h"

enum VelExitCode : int32_t {
  exitOk = 0,
  exitOutOfMemory = 1,
  exitPathConfig = 2,           // "Tarvel.xml" could not be read
  exitCommandLine = 4,          // bad command line, or usage or version asked for
  exitSettingsFile = 5,         // the "config-file" could not be loaded
  exitSettingsInvalid = 6,      // settings resolution failed
  exitDataset = 7,              // world or dataset
  exitLoadProject = 8,
  exitSaveProject = 9,
  exitCalculationFailed = 10,   // the calculation failed without a code of its own
  exitOpenProcess = 11,
  exitOpenAbortEvent = 12,
  exitOpenResumeEvent = 13,
  exitCreateLogFolder = 14,
  exitNoConditions = 15,
  exitCreateSimLog = 16,
  exitSimLogExists = 17,
  exitCreateThread = 18,
  exitVerifyFailed = 19,
  exitInterrupted = 20,
  exitCalcLimit = 21,
  exitWaitThread = 22,
  exitCondition = 23,
  exitSaveLog = 24,
  exitSetResumeEvent = 25,
  exitArithmetic = 26,
  exitOpenDrawingEvent = 28,
  exitSetDrawingEvent = 29,
  // Reading a source simulation log for a domain boundary.
  exitOpenSourceLog = 30,
  exitReadSourceLog = 32,
  exitCoordModeMismatch = 38,
  exitCoordOriginMismatch = 39,
  // Reading a mesh data file: the reader's error kinds 1 to 6.
  exitMeshData1 = 44,
  exitMeshData2 = 45,
  exitMeshData3 = 46,
  exitMeshData4 = 47,
  exitMeshData5 = 48,
  exitMeshData6 = 50,
};

// The exit code of a mesh data reader's error kind (1 to 6); 0 for any other.
int32_t MeshDataExitCode(int kind);

// A code with the lock that makes every write a read, test and write.
class CVelExitCode {
 public:
  CVelExitCode() = default;
  CVelExitCode(const CVelExitCode&) = delete;
  CVelExitCode& operator=(const CVelExitCode&) = delete;

  // Stores code only while no code is recorded; true when it was stored.
  bool Set(int32_t code);
  int32_t Get() const;
  // Back to 0; for a new run in the same process (tests).
  void Reset();

 private:
  mutable Kelo::ex_lock::object m_lock;
  int32_t m_code = 0;
};

// The exit code of the program: the application object hands its own in at
// start-up, before anything sets or reads it.
void UseExitCode(CVelExitCode& code);
void SetExitCode(int32_t code);
int32_t GetExitCode();
