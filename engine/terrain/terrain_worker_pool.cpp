/*
 * Keeps a set of threads that run the same job side by side, each worker paired with a start event
 * and a done event. Run publishes the job before setting the start events, then blocks until the
 * workers have reported back. Stop wakes them through those same start events, which is why the
 * stop flag is set first.
 */
#include "terrain/terrain_worker_pool.h"

#include <algorithm>
#include <system_error>

namespace ChannelNet {

void TerrainWorkerPool::Start(unsigned processors)
{
    if (workerCount_ != 0)
        return;
    const int n = static_cast<int>(std::min<unsigned>(processors, kMaxWorkers));
    if (n <= 1)
        return;
    stopFlag_ = false;
    for (int k = 0; k < n; ++k) {
        try {
            startEvents_[k] = std::make_unique<platform::event>();
            doneEvents_[k] = std::make_unique<platform::event>();
            threads_[k] = std::thread(&TerrainWorkerPool::WorkerLoop, this, k);
        } catch (const std::exception&) {
            startEvents_[k].reset();
            doneEvents_[k].reset();
            // Workers started before the failure are kept, so the pool may be smaller than asked
            // for.
            break;
        }
        // Takes the worker's ready signal, which would otherwise let the first Run return early.
        doneEvents_[k]->wait();
        workerCount_ = k + 1;
    }
}

void TerrainWorkerPool::Stop()
{
    stopFlag_ = true;
    for (int k = 0; k < workerCount_; ++k)
        startEvents_[k]->set();
    for (int k = 0; k < kMaxWorkers; ++k) {
        if (threads_[k].joinable())
            threads_[k].join();
        // The worker uses both events until it returns, so they go only after the join.
        startEvents_[k].reset();
        doneEvents_[k].reset();
    }
    workerCount_ = 0;
}

void TerrainWorkerPool::Run(Job job)
{
    job_ = job;
    for (int k = 0; k < workerCount_; ++k)
        startEvents_[k]->set();
    for (int k = 0; k < workerCount_; ++k)
        doneEvents_[k]->wait();
}

void TerrainWorkerPool::WorkerLoop(int index)
{
    for (;;) {
        // Reports readiness on the first pass and completion of the previous job on later ones,
        // even if that job threw.
        doneEvents_[index]->set();
        startEvents_[index]->wait();
        if (stopFlag_) {
            doneEvents_[index]->set();
            return;
        }
        try {
            if (job_)
                job_(this, index);
        } catch (...) {
            errorFlag_ = true;
        }
    }
}

} // namespace ChannelNet
