/*
 * Provides the run's channel network, either from a cache file or by analysing the terrain and
 * then writing such a file. LoadOrBuildTerrainCache turns the factory's MD5 state into a path,
 * tries the load and falls back to the analysis on every result but loaded. Loading and saving run
 * the same HashAll through a comparing or a writing sink, so both must keep one order: head, tile
 * account, engine model. The two routes meet again for initialisation, river connection and
 * output.
 */
#include "calc/run/model/terrain_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "calc/run/model/cached_river.h"
#include "calc/run/model/engine_callbacks.h"
#include "calc/run/model/engine_file.h"
#include "calc/run/services/calc_log.h"
#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/stdio_file.h"

namespace {

// Engine objects loaded but not taken go to a controller of their own, which
// deletes them.
void DiscardChannelNet(ChannelNet::CChannelNetSim* model) {
  if (!model) return;
  Flowcore::CCtrl* ctrl = FcCtrl_Create();
  FcChannelNetSim_Register(ctrl, model);
  FcCtrl_Destroy(ctrl);
}


}  // namespace

Kelo::pathname TerrainCachePath(const Kelo::pathname& folder, const unsigned char digest[16]) {
  // Sixteen bytes give 32 hex digits; the last element is for the terminator that append(name)
  // relies on.
  char16_t name[33];
  Kelo::MD5ToAscii(digest, name);
  // The kernel's text is upper-case; cache names are lower-case.
  for (char16_t& c : name)
    if (c >= u'A' && c <= u'F') c = char16_t(c - u'A' + u'a');
  Kelo::pathname path = folder;
  // An empty folder adds no separator, so the result is a bare relative name and not a path from
  // the root.
  if (!path.empty()) path.append_sepchar(u'/');
  path.append(name);
  path.append(u".xtrc");
  return path;
}

VelCacheLoad LoadTerrainCacheFile(CVelSimulation& sim, const Kelo::pathname& path, CKeloString& error) {
  Kelo::stdio_file_ex file;
  if (!file.open(path, u"rb", false, Kelo::share::deny_wr)) {
    error = VelFileError(file);
    return VelCacheLoad::notOpened;
  }
  // Comparing consumes the head, so on success the file stands at the tile account or, without
  // one, at the model.
  CCompareCache head(file);
  if (!sim.HashAll(head)) {
    file.set_invalid_format();
    error = VelFileError(file);
    return VelCacheLoad::headDiffers;
  }
  // SaveTerrainCacheFile writes an account under this same condition. If the two differed, account
  // bytes would be taken for the model or the reverse.
  if (sim.groundSources && sim.groundSources->TilesRead()) {
    std::vector<VelTileRead> reads;
    if (!VelReadTilesRead(file, reads)) {
      file.set_invalid_format();
      error = VelFileError(file);
      return VelCacheLoad::headDiffers;
    }
    // The first tile that answers differently ends the check. A tile missing both then and now is
    // no difference.
    for (const VelTileRead& then : reads) {
      const VelTileRead now = sim.groundSources->AskAgain(then);
      if (now.SameAnswer(then)) continue;
      const CKeloString name = then.Name();
      error.Format(!then.present ? u"the %s was missing when it was made and is there now"
                   : !now.present ? u"the %s it was made from is missing now"
                                  : u"the %s it was made from has changed",
                   name.GetString());
      return VelCacheLoad::groundChanged;
    }
  }
  ChannelNet::CChannelNetSim* model = nullptr;
  {
    // The block ends the guard before the end-of-file test and the close below, so the stream does
    // not outlive the file it reads.
    VelStreamGuard guard{FlowcoreStream_Connect(static_cast<FILE*>(file), &ReadStreamBytes, nullptr)};
    if (guard.stream) FlowcoreFormmatter_Load(guard.stream, &model);
  }
  // A body followed by more bytes is not a file this program wrote.
  if (model && std::fgetc(file) != EOF) {
    DiscardChannelNet(model);
    model = nullptr;
  }
  file.close();
  // Here error stays unset, which is why LoadOrBuildTerrainCache logs nothing for bodyRefused.
  if (!model) return VelCacheLoad::bodyRefused;
  sim.channelNet = model;
  return VelCacheLoad::loaded;
}

bool SaveTerrainCacheFile(CVelSimulation& sim, const Kelo::pathname& path, CKeloString& error) {
  return VelSaveEngineFile(
      path,
      [&](Kelo::stdio_file_ex& file) {
        CWriteCache head(file);
        if (!sim.HashAll(head)) return false;
        const CVelTilesRead* reads = sim.groundSources ? sim.groundSources->TilesRead() : nullptr;
        if (!reads) return true;
        // Copying the list can throw for lack of memory; the exception becomes an ordinary failure
        // of this callback.
        try {
          VelWriteTilesRead(head, reads->List());
        } catch (const std::exception&) {
          return false;
        }
        return true;
      },
      [&](FlowcoreStream* stream) { FlowcoreFormmatter_Save(stream, sim.channelNet); }, error);
}

bool LoadOrBuildTerrainCache(CVelSimulation& sim, CTerrainFactory& factory) {
  if (!factory.terrain) return true;
  unsigned char digest[16];
  // MD5Final uses up the context, so it is started anew at once. Everything the name should depend
  // on must have been fed to factory.md5 before this call.
  Kelo::MD5Final(digest, &factory.md5);
  Kelo::MD5Init(&factory.md5);
  const Kelo::pathname path = TerrainCachePath(sim.terrainCacheFolder, digest);

  CKeloString error;
  const VelCacheLoad load = LoadTerrainCacheFile(sim, path, error);
  if (load == VelCacheLoad::loaded) {
    PrintLogFileOnly(Kelo::syslog_info, u"Load %s\n", VelShownPath(path).GetString());
    sim.terrainCacheFile = path;
    if (!sim.CreateChannelNetwork(true)) return false;
  } else {
    if (load == VelCacheLoad::groundChanged)
      PrintLog(Kelo::syslog_info, u"The terrain cache %s is not used: %s. The terrain is analysed again.\n",
               VelShownPath(path).GetString(), error.GetString());
    else if (load != VelCacheLoad::bodyRefused)
      VelLogLoadFailed(path, error);
    sim.recorder.SelectTarget(true);
    static_assert(sizeof(bool) == sizeof(uint8_t));
    // The engine gets the address of sim.running, not its value, and reads it as a byte; hence the
    // size check above.
    const bool analysed =
        FcChannelNetTerrain_Configurate(factory.terrain, reinterpret_cast<const uint8_t*>(&sim.running));
    // Switched back before the result is tested, so a failed analysis does not leave the recorder
    // on the other target.
    sim.recorder.SelectTarget(false);
    if (!analysed) return false;
    sim.channelNet = FcChannelNetTerrain_CreateSim(factory.terrain);
    if (!sim.CreateChannelNetwork(false)) return false;
    // A terrain analysed without tiles the dataset lists is no cache to keep:
    // it would take the place of a good one.
    const CVelTilesRead* reads = sim.groundSources ? sim.groundSources->TilesRead() : nullptr;
    // The account is filled by the tile lookups of the analysis, so this test means something only
    // after it.
    if (reads && !reads->Unread().empty()) {
      PrintLog(Kelo::syslog_info,
               u"The terrain cache %s is not saved: tile files the dataset lists could not be read.\n",
               VelShownPath(path).GetString());
    } else if (SaveTerrainCacheFile(sim, path, error)) {
      PrintLogFileOnly(Kelo::syslog_info, u"Save %s\n", VelShownPath(path).GetString());
      sim.terrainCacheFile = path;
    } else {
      // A failed save is only a warning: the network in memory is complete and the run goes on,
      // with terrainCacheFile not set to this path.
      PrintLog(Kelo::syslog_warning, u"Save %s failed: %s\n", VelShownPath(path).GetString(), error.GetString());
    }
  }
  // Both routes need this before the rivers connect to the network and before it is written out.
  FcChannelNetSim_Initialize(sim.channelNet, 0);
  for (IVelCachedRiver* river : sim.cachedRivers)
    if (river) river->ConnectChannelNetwork(sim);
  return sim.WriteChannelNetwork() && sim.WriteCatchments();
}
