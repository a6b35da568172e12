// The set-up byte stream that keys the terrain cache: everything the
// channel-network analysis depends on, little-endian.
#include <exception>

#include "calc/run/model/cached_river.h"
#include "calc/run/model/simulation.h"
#include "calc/run/sets/log_bytes.h"

namespace {

// Goes into the stream first, so that a new number changes the key even when all the inputs are
// the same.
constexpr int32_t kSetupFormat = 14;

// Writes 32 bytes per grid: four 4-byte cell bounds, then the 16-byte digest in place of the cell
// values. Empty references leave no mark, but the order of the list counts.
void HashLayerGrids(CCacheUpdater& sink, VelLayerList& list) {
  for (VelGridLayerRef& layer : list) {
    if (!layer) continue;
    uint8_t bytes[32];
    VelBytes::PutI32(bytes, layer->row0);
    VelBytes::PutI32(bytes + 4, layer->col0);
    VelBytes::PutI32(bytes + 8, layer->row1);
    VelBytes::PutI32(bytes + 12, layer->col1);
    const uint8_t* digest = layer->Digest();
    for (int k = 0; k < 16; ++k) bytes[16 + k] = digest[k];
    sink.Write(bytes, sizeof bytes);
  }
}

// A handler's area as whole points: latitude, longitude (16 bytes each).
class AreaToCache : public IVelAreaSink {
 public:
  explicit AreaToCache(CCacheUpdater& sink) : m_sink(sink) {}
  void OnArea(const Kelo::latlon* points, size_t bytes) override {
    // A trailing part of a point is dropped: 40 bytes give 40 / 16 = 2 points. A null pointer
    // writes nothing.
    for (size_t k = 0; points && k < bytes / 16; ++k) {
      CacheWriteF64(m_sink, points[k].lat);
      CacheWriteF64(m_sink, points[k].lon);
    }
  }

 private:
  CCacheUpdater& m_sink;
};

}  // namespace

void CacheWriteU8(CCacheUpdater& sink, uint8_t v) { sink.Write(&v, 1); }

void CacheWriteI32(CCacheUpdater& sink, int32_t v) {
  uint8_t bytes[4];
  VelBytes::PutI32(bytes, v);
  sink.Write(bytes, sizeof bytes);
}

void CacheWriteF64(CCacheUpdater& sink, double v) {
  uint8_t bytes[8];
  VelBytes::PutF64(bytes, v);
  sink.Write(bytes, sizeof bytes);
}

// The order and width of these writes are part of the key: moving one changes the digest for
// unchanged inputs. No counts or separators stand between the areas, polygons and grids.
void CVelSimulation::HashSetup(CCacheUpdater& sink) {
  CacheWriteI32(sink, kSetupFormat);
  CacheWriteI32(sink, projection->GetType());
  const Kelo::latlon origin = projection->GetOrigin();
  CacheWriteF64(sink, origin.lat);
  CacheWriteF64(sink, origin.lon);
  CacheWriteF64(sink, terrainResolX);
  CacheWriteF64(sink, terrainResolY);
  CacheWriteU8(sink, truncateByDrainGlev ? 1 : 0);
  CacheWriteI32(sink, maxCatchmentSize);
  AreaToCache areas(sink);
  for (IVelPrecipHandler* handler : precipHandlers)
    if (handler) handler->EnumerateArea(areas);
  for (const VelWatershedArea& area : watershedAreas) {
    // Whole points only: 16 bytes each.
    std::vector<uint8_t> bytes(area.polygon.size() * 16);
    for (size_t k = 0; k < area.polygon.size(); ++k) {
      // Point k fills bytes 16k to 16k + 15, x first: point 2 has x at 32 and y at 40.
      VelBytes::PutF64(&bytes[16 * k], area.polygon[k].x);
      VelBytes::PutF64(&bytes[16 * k + 8], area.polygon[k].y);
    }
    if (!bytes.empty()) sink.Write(bytes.data(), bytes.size());
  }
  HashLayerGrids(sink, terrainLayers[kLayerGroundLevel]);
  HashLayerGrids(sink, terrainLayers[kLayerLanduseRow]);
}

// After false the sink may already have taken part of the stream, so its digest does not stand for
// the whole set-up.
bool CVelSimulation::HashAll(CCacheUpdater& sink) {
  try {
    HashSetup(sink);
    for (IVelCachedRiver* river : cachedRivers)
      if (river) river->HashWatershedInputs(sink);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}
