#pragma once
// The terrain's pool of worker threads. Each worker runs one job per start
// signal and reports on its done event; the terrain analysis itself posts no
// job, so the workers only wait between Start and Stop.

#include "../../kernel/foundation/event.h"

#include <atomic>
#include <memory>
#include <thread>

namespace ChannelNet {

class TerrainWorkerPool {
public:
    static constexpr int kMaxWorkers = 16;
    using Job = void (*)(TerrainWorkerPool* pool, int workerIndex);

    TerrainWorkerPool() = default;
    ~TerrainWorkerPool() { Stop(); }
    TerrainWorkerPool(const TerrainWorkerPool&) = delete;
    TerrainWorkerPool& operator=(const TerrainWorkerPool&) = delete;

    // Starts min(processors, 16) workers, none on a single processor; does
    // nothing while workers are running. Each start returns once the worker
    // has signalled that it is waiting.
    void Start(unsigned processors);
    void Start() { Start(std::thread::hardware_concurrency()); }
    // Wakes every worker with the stop flag set and joins them; a stopped pool
    // is left as it is.
    void Stop();

    // Runs job once on every worker and waits until all are done.
    void Run(Job job);

    int WorkerCount() const { return workerCount_; }
    bool ErrorFlag() const { return errorFlag_.load(); }

private:
    void WorkerLoop(int index);

    std::thread threads_[kMaxWorkers];
    std::unique_ptr<platform::event> startEvents_[kMaxWorkers];
    std::unique_ptr<platform::event> doneEvents_[kMaxWorkers];
    int workerCount_ = 0;
    bool stopFlag_ = false;
    std::atomic<bool> errorFlag_{false};
    Job job_ = nullptr;
};

} // namespace ChannelNet
