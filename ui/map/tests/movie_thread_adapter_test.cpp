// The frame hand-over between a streaming thread and the UI thread: a
// request is served once, a timed-out or aborted one is withdrawn and never
// served late (the buffer's owner has given it up). Run under
// ThreadSanitizer by `make tsan`.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "ui/map/movie_thread_adapter.h"
#include "ui/map/movie_writer.h"

namespace movie_thread_adapter_test {

namespace {

using Kelo::CKeloMakeMovieThreadAdapter;

// Stands on the UI side of the hand-over: it counts the requests that reach it and fills the
// buffer with the low byte of the output time, so the bytes left behind tell which request wrote
// last.
class filling_supplier : public Kelo::IKeloMovieImageSupplier {
 public:
  std::atomic<int> calls{0};
  bool answer = true;
  bool SupplyFrame(std::uint8_t* data, long length, long outputTime) override {
    ++calls;
    if (!answer) return false;
    std::memset(data, int(outputTime & 0xFF), std::size_t(length));
    return true;
  }
};

// Serves requests on this thread until the streaming thread is done.
void serve_until(CKeloMakeMovieThreadAdapter& adapter, const std::atomic<bool>& done) {
  // The flag is raised only after the last RenderRequest has returned; leaving the loop earlier
  // would strand a request with nobody to serve it.
  while (!done) {
    adapter.Update();
    std::this_thread::yield();
  }
}

TEST(MovieThreadAdapter, ServesEachRequestOnce) {
  filling_supplier supplier;
  CKeloMakeMovieThreadAdapter adapter(&supplier);
  std::vector<unsigned char> buffer(64, 0);
  std::atomic<bool> done{false};
  std::vector<bool> results;
  std::thread streaming([&] {
    // The requests share one buffer and run one after another, so the bytes of time 11 are the
    // ones that remain. The results are read only after the join, which makes the plain vector
    // safe to share.
    for (long t : {7L, 9L, 11L}) results.push_back(adapter.RenderRequest(buffer.data(), 64, t));
    done = true;
  });
  serve_until(adapter, done);
  streaming.join();
  EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(supplier.calls, 3);
  EXPECT_EQ(buffer[63], 11);
  adapter.Update();
  EXPECT_EQ(supplier.calls, 3) << "nothing pending is served";
}

TEST(MovieThreadAdapter, RefusedFrameEndsTheRequest) {
  filling_supplier supplier;
  supplier.answer = false;
  CKeloMakeMovieThreadAdapter adapter(&supplier);
  unsigned char buffer[4] = {};
  std::atomic<bool> done{false};
  // Starts as true so that a false can only have come from RenderRequest.
  bool result = true;
  std::thread streaming([&] {
    result = adapter.RenderRequest(buffer, 4, 1);
    done = true;
  });
  serve_until(adapter, done);
  streaming.join();
  EXPECT_FALSE(result);
}

TEST(MovieThreadAdapter, TimedOutRequestIsWithdrawn) {
  filling_supplier supplier;
  CKeloMakeMovieThreadAdapter adapter(&supplier);
  int waits = 0;
  // Replaces the real wait with one that reports a time-out at once, so the test needs neither a
  // second thread nor a delay.
  adapter.SetWaitForTesting([&](std::condition_variable&, std::unique_lock<std::mutex>&) {
    ++waits;
    return true;  // the time-out passed
  });
  unsigned char buffer[4] = {};
  EXPECT_FALSE(adapter.RenderRequest(buffer, 4, 1));
  EXPECT_EQ(waits, 1);
  EXPECT_FALSE(adapter.IsPending());
  adapter.Update();
  EXPECT_EQ(supplier.calls, 0) << "a request given up is never served late";
  EXPECT_EQ(buffer[0], 0);
}

TEST(MovieThreadAdapter, AbortReleasesTheWaiterAndRefusesLaterRequests) {
  filling_supplier supplier;
  CKeloMakeMovieThreadAdapter adapter(&supplier);
  unsigned char buffer[4] = {};
  std::atomic<bool> waiting{false};
  bool result = true;
  std::thread streaming([&] {
    // Raised before the request exists, so the loop below also asks IsPending before it lets the
    // abort go ahead.
    waiting = true;
    result = adapter.RenderRequest(buffer, 4, 1);
  });
  while (!waiting || !adapter.IsPending()) std::this_thread::yield();
  adapter.Abort();
  streaming.join();
  EXPECT_FALSE(result);
  adapter.Update();
  EXPECT_EQ(supplier.calls, 0);
  // Runs on the test's own thread, where nobody could call Update meanwhile, so the refusal has to
  // come from the earlier Abort.
  EXPECT_FALSE(adapter.RenderRequest(buffer, 4, 2));
}

}  // namespace

}  // namespace movie_thread_adapter_test
