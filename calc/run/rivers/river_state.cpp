/*
 * Keeps the engine state of each cached river in a file of its own, so that a later run can start
 * from it. A head with a digest of the river's setup comes first, then the engine's own stream.
 * Loading checks the head and compares the stream before the engine reads it. A run either saves
 * or loads, as saveRiverState decides; a failed save ends the walk with false, while a failed load
 * is only logged.
 */
#include "calc/run/rivers/river_state.h"

#include <cstdio>
#include <cstring>

#include "calc/run/model/cached_river.h"
#include "calc/run/model/engine_callbacks.h"
#include "calc/run/model/engine_file.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/sets/log_bytes.h"
#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/stdio_file.h"

namespace {

// The version is part of the head, so raising it makes every file written before fail the
// comparison.
constexpr uint32_t kRiverStateVersion = 3;

// A file shorter than the head fails here too. On success the file stands just behind the head,
// where RecordMatches has to start.
bool HeadMatches(FILE* file, const uint8_t expected[kRiverStateHeadSize]) {
  uint8_t head[kRiverStateHeadSize];
  return std::fread(head, 1, sizeof head, file) == sizeof head && std::memcmp(head, expected, sizeof head) == 0;
}

// Every tag the river would write must be in the file where the river would
// write it, and the file must end where the record ends.
bool RecordMatches(IVelCachedRiver& river, FILE* file) {
  VelStreamCompare state;
  state.file = file;
  {
    VelStreamGuard guard{FlowcoreStream_Connect(&state, &SkipStreamBytes, &CompareStreamBytes)};
    if (!guard.stream) return false;
    state.stream = guard.stream;
    // The save call runs against the comparing callback, so it walks the record in the order a
    // real save would.
    FcRiver_SaveVar(river.EngineRiver(), guard.stream);
  }
  // A single byte left after the record is enough to reject the file.
  return state.ok && std::fgetc(file) == EOF;
}

}  // namespace

// An empty folder gives the bare file name, such as river7.xfsenv for river 7.
Kelo::pathname RiverStatePath(const Kelo::pathname& folder, int32_t riverId) {
  Kelo::pathname path = folder;
  if (!path.empty()) path.append_sepchar(u'/');
  path.append_format(u"river%d.xfsenv", riverId);
  return path;
}

// The head holds the tag at 0, the version at 4, the hashed length at 8 and the digest at 16. The
// traverse parameter is hashed after the river's setup, and its four bytes are added to the
// length. Saving and loading both build the head here, so they agree on it.
void MakeRiverStateHead(CVelSimulation& sim, IVelCachedRiver& river, uint8_t head[kRiverStateHeadSize]) {
  Kelo::MD5_CTX md5;
  Kelo::MD5Init(&md5);
  const uint64_t n = river.HashSetup(md5);
  uint8_t traverse[4];
  VelBytes::PutF32(traverse, sim.traverseParam);
  Kelo::MD5Update(&md5, traverse, sizeof traverse);
  std::memcpy(head, "FENV", 4);
  VelBytes::PutU32(head + 4, kRiverStateVersion);
  VelBytes::PutU64(head + 8, n + 4);
  Kelo::MD5Final(head + 16, &md5);
}

VelStateLoad LoadRiverStateFile(CVelSimulation& sim, IVelCachedRiver& river, const Kelo::pathname& path,
                                CKeloString& error) {
  Kelo::stdio_file_ex file;
  // Writers are shut out while the file is open, so the comparison and the load see the same
  // bytes.
  if (!file.open(path, u"rb", false, Kelo::share::deny_wr)) {
    error = VelFileError(file);
    return VelStateLoad::notOpened;
  }
  uint8_t expected[kRiverStateHeadSize];
  MakeRiverStateHead(sim, river, expected);
  // A comparison pass first, so that a file that does not fit never reaches
  // the river.
  if (!HeadMatches(file, expected) || !RecordMatches(river, file)) return VelStateLoad::attributesChanged;
  // The comparison has used up the file; reading the head again also puts the position back to the
  // start of the record.
  file.rewind();
  if (!HeadMatches(file, expected)) return VelStateLoad::attributesChanged;
  VelStreamGuard guard{FlowcoreStream_Connect(static_cast<FILE*>(file), &ReadStreamBytes, nullptr)};
  if (!guard.stream) return VelStateLoad::attributesChanged;
  FcRiver_LoadVar(river.EngineRiver(), guard.stream);
  return VelStateLoad::loaded;
}

bool SaveRiverStateFile(CVelSimulation& sim, IVelCachedRiver& river, const Kelo::pathname& path,
                        CKeloString& error) {
  return VelSaveEngineFile(
      path,
      [&](Kelo::stdio_file_ex& file) {
        uint8_t head[kRiverStateHeadSize];
        MakeRiverStateHead(sim, river, head);
        return std::fwrite(head, 1, sizeof head, file) == sizeof head;
      },
      [&](FlowcoreStream* stream) { FcRiver_SaveVar(river.EngineRiver(), stream); }, error);
}

// The first failure ends the walk, and files already saved for earlier rivers stay.
bool SaveRiverState(CVelSimulation& sim) {
  if (!sim.saveRiverState) return true;
  for (IVelCachedRiver* river : sim.cachedRivers) {
    if (!river) continue;
    const Kelo::pathname path = RiverStatePath(sim.terrainCacheFolder, river->StateRiverId());
    CKeloString error;
    if (!SaveRiverStateFile(sim, *river, path, error)) {
      PrintLog(Kelo::syslog_error, u"Save %s failed: %s\n", VelShownPath(path).GetString(), error.GetString());
      return false;
    }
    PrintLogFileOnly(Kelo::syslog_info, u"Save %s\n", VelShownPath(path).GetString());
  }
  return true;
}

// The result is true on every path: a river whose file is missing or does not fit is logged, and
// the walk goes on to the next.
bool LoadRiverState(CVelSimulation& sim) {
  if (sim.saveRiverState || !sim.usesWatershedDelineation) return true;
  for (IVelCachedRiver* river : sim.cachedRivers) {
    if (!river) continue;
    const Kelo::pathname path = RiverStatePath(sim.terrainCacheFolder, river->StateRiverId());
    CKeloString error;
    switch (LoadRiverStateFile(sim, *river, path, error)) {
      case VelStateLoad::loaded:
        PrintLogFileOnly(Kelo::syslog_info, u"Load %s\n", VelShownPath(path).GetString());
        break;
      case VelStateLoad::notOpened:
        VelLogLoadFailed(path, error);
        break;
      case VelStateLoad::attributesChanged:
        PrintLog(Kelo::syslog_warning, u"Load %s failed: attributes changed\n", VelShownPath(path).GetString());
        break;
    }
  }
  return true;
}
