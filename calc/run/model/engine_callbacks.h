#pragma once
// The routines the engine calls back: drawing, the log, ground data of the
// plane and of the channel-network terrain, precipitation of the channel
// network, and the byte callbacks of state streams and cache files. All but
// the stream callbacks receive the simulation context as their user data.
#include <cstdint>
#include <cstdio>

#include "calc/run/model/cache_updater.h"
#include "Flowcore.h"

class CVelSimulation;

// The draw-handler record that hands the engine's figures to the context's
// recorder.
DrawHandlers VelDrawHandlers(CVelSimulation* sim);
void OnDrawPoint(void* user, double x, double y, int32_t colour);
void OnDrawLine(void* user, double x0, double y0, double x1, double y1, int32_t colour);
void OnDrawRect(void* user, double x0, double y0, double x1, double y1, int32_t colour);
void OnDrawFilledRect(void* user, double x0, double y0, double x1, double y1, int32_t colour);
void OnDrawFlush(void* user, int forced);
void OnDrawClear(void* user);
void OnDrawClearPoints(void* user);
void OnDrawClearLines(void* user);
int OnDrawSelectTarget(void* user, int target);
void* OnDrawGetContext(void* user);

// The engine's log lines go to the program's log.
void VelEnginePrintLog(unsigned int priority, const char* format, ...);

void OnGetPlaneGroundData(void* user, double x, double y, void** record);
void OnGetTerrainGroundData(uint64_t user, double x, double y, TerrainGroundData* record);

double OnGetPrecipitation(uint64_t user, int32_t id);
bool OnIsPrecipitationUpdated(uint64_t user);
int32_t OnGetCellPrecipitationId(uint64_t user, int32_t i, int32_t j);

// State streams: user data is the open file (plain reading and writing) or
// the comparison state.
struct VelStreamCompare {
  FlowcoreStream* stream = nullptr;
  FILE* file = nullptr;
  bool ok = true;
};
int64_t ReadStreamBytes(void* file, void* buffer, uint64_t n);
int64_t WriteStreamBytes(void* file, void* data, uint64_t n);
// Comparison mode: the data part is skipped (values may differ), the tags
// must match byte for byte.
int64_t SkipStreamBytes(void* state, void* buffer, uint64_t n);
int64_t CompareStreamBytes(void* state, void* data, uint64_t n);
void DisconnectStream(FlowcoreStream* stream);

// Cache sinks: compare with or write to an open cache file; a difference or a
// short write throws std::invalid_argument.
class CCompareCache : public CCacheUpdater {
 public:
  explicit CCompareCache(FILE* file) : m_file(file) {}
  void Write(const void* data, uint64_t n) override;

 private:
  FILE* m_file;
};

class CWriteCache : public CCacheUpdater {
 public:
  explicit CWriteCache(FILE* file) : m_file(file) {}
  void Write(const void* data, uint64_t n) override;

 private:
  FILE* m_file;
};
