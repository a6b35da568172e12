#pragma once
// The routines the engine calls back: drawing, the log, ground data of the
// plane and of the channel-network terrain, precipitation of the channel
// network, and the byte callbacks of state streams and cache files. All but
// the stream callbacks receive the simulation context as their user data,
// through what it offers the engine (IVelEngineClient).
#include <cstdint>
#include <cstdio>

#include "calc/run/model/cache_updater.h"
#include "Flowcore.h"

class CVelDrawRecorder;

// The plane's ground record of one 32 x 32 unit (cell k = column + 32 row).
struct VelPlaneGround {
  float* groundLevel;
  float* roughness;
  uint8_t* valid;
  uint8_t* flags;
  float* buildingCoverage;
  float* permeabilityX;
  float* permeabilityY;
  float* negativeInflow;  // m/s, 0 or below
  float* drainageCapacity;  // m
};

// What the engine's calls ask of the simulation context. The context
// implements it; the calls' user data is this interface of the context
// (VelEngineUser for the 64-bit kind).
class IVelEngineClient {
 public:
  virtual ~IVelEngineClient() = default;
  // The recorder the draw calls fill, and the folder the engine gets back as
  // the drawing context (8-bit).
  virtual CVelDrawRecorder& DrawRecorder() = 0;
  virtual const char* DrawContext() const = 0;
  virtual bool GetGroundData(double x, double y, const VelPlaneGround& record) = 0;
  // A unit the engine is about to make, told from its workers.
  virtual void PrepareGroundData(double x, double y) = 0;
  virtual bool GetTerrainGroundData(double x, double y, const TerrainGroundData& record) = 0;
  // The rate of a precipitation id (m/s); 0 for an id without a source.
  virtual double PrecipitationRate(int32_t id) = 0;
  // Whether the rates changed since the last asking (never while the
  // rivers' initial state is computed); the asking clears it.
  virtual bool TakePrecipitationUpdate() = 0;
  // The precipitation id of a channel-network cell.
  virtual int32_t CellPrecipitationId(int32_t i, int32_t j) = 0;
};
inline uint64_t VelEngineUser(IVelEngineClient& client) { return uint64_t(reinterpret_cast<uintptr_t>(&client)); }

// The draw-handler record that hands the engine's figures to the context's
// recorder.
DrawHandlers VelDrawHandlers(IVelEngineClient* client);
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
void OnGetPlaneGroundDataAhead(void* user, double x, double y);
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
