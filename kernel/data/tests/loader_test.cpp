// The tile loader: oldest-first order over four workers, taking tiles back
// out of the queue or waiting for a worker, loading on the caller's thread,
// shutdown, and a stress run of datasets over a slow source. Reads wait at a
// gate instead of sleeping, so the tests know which tiles the workers hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>

#include "dataset_fixtures.h"
#include "kernel/data/loader.h"
#include "kernel/foundation/tests/log_capture.h"

namespace loader_test {

using namespace Kelo;
using kelo_test::gate_source;
using kelo_test::test_dataset_interface;
using kelo_test::test_tile;

struct loader_test : ::testing::Test {
  loader tiles;
  intrusive_ptr<test_dataset_interface> dataset{new kelo_test::test_dataset(u"test", 1, &tiles)};
  kelo_test::one_dataset_manager manager{dataset};
  gate_source& source = gate_source::instance();
  metadata_ptr block;

  void SetUp() override {
    source.reset(true);
    block = metadata_impl::create(manager, data_source_ptr(),
                                  kelo_test::profile_of(u"[metadata]\ndataType=test\nlevel=7\nbounds=whole\n"
                                                        u"location=gate:tiles\nextension=t"));
    ASSERT_TRUE(block);
    dataset->add_metadata(block);
  }
  void TearDown() override {
    source.gate.set();
    dataset->clear_cache();
    tiles.stop();
  }
  // Polls until `n` callers wait for a worker; false after 10 s.
  bool wait_for_waiters(uint32_t n) {
    for (int i = 0; i < 10000; ++i) {
      if (tiles.waiting_count() == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  intrusive_ptr<test_tile> tile(uint32_t x, uint32_t y) {
    return intrusive_ptr<test_tile>(new test_tile(dataset, datum_id(7, x, y), block));
  }
};

TEST_F(loader_test, OldestFirstAndDequeueStatuses) {
  ASSERT_TRUE(tiles.start());
  std::vector<intrusive_ptr<test_tile>> t;
  for (uint32_t i = 0; i < 7; ++i) t.push_back(tile(i, 0));
  source.set("3_0.t", "bad bytes");
  for (auto& x : t) EXPECT_TRUE(tiles.request(x.get()));
  EXPECT_TRUE(tiles.request(t[6].get()));  // queued once
  source.wait_reads(4);
  // The four workers took the four oldest tiles.
  std::vector<std::string> first = source.read_names();
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"0_0.t", "1_0.t", "2_0.t", "3_0.t"}));
  EXPECT_EQ(tiles.pending_count(), 7u);
  EXPECT_TRUE(tiles.is_busy());
  EXPECT_TRUE(tiles.request(t[0].get()));  // being loaded: not queued again
  EXPECT_EQ(tiles.pending_count(), 7u);

  EXPECT_EQ(tiles.dequeue(t[5].get(), false), data_loader::dequeued);  // was queued
  EXPECT_EQ(tiles.pending_count(), 6u);
  EXPECT_EQ(tiles.dequeue(t[5].get(), false), data_loader::not_held);
  auto stranger = tile(50, 50);
  EXPECT_EQ(tiles.dequeue(stranger.get(), true), data_loader::not_held);
  EXPECT_EQ(tiles.dequeue(t[1].get(), true), data_loader::still_loading);

  // Waiting for a worker returns once that worker is done. The gate opens
  // only once the waiter is blocked in the loader: opened earlier, the worker
  // could finish first and the call would find nothing to wait for.
  int status = -1;
  std::thread waiter([&] { status = tiles.dequeue(t[2].get(), false); });
  EXPECT_TRUE(wait_for_waiters(1));
  source.gate.set();
  waiter.join();
  EXPECT_EQ(status, data_loader::dequeued);
  EXPECT_TRUE(t[2]->is_initialized());
  EXPECT_FALSE(t[3]->is_initialized());
  for (auto& x : t) tiles.dequeue(x.get(), false);
  EXPECT_EQ(tiles.pending_count(), 0u);

  // load_now of a tile that a worker is reading waits for it, and is true
  // even though that load failed.
  source.gate.reset();
  const size_t reads = source.read_names().size();
  auto failing = tile(9, 0);
  source.set("9_0.t", "bad bytes");
  tiles.request(failing.get());
  source.wait_reads(reads + 1);
  bool now = false;
  std::thread loader_now([&] { now = tiles.load_now(failing.get()); });
  EXPECT_TRUE(wait_for_waiters(1));
  source.gate.set();
  loader_now.join();
  EXPECT_TRUE(now);
  EXPECT_FALSE(failing->is_initialized());
  EXPECT_EQ(failing->loads.load(), 1);

  // load_now of a tile never queued loads on this thread.
  EXPECT_TRUE(tiles.load_now(stranger.get()));
  EXPECT_TRUE(stranger->is_initialized());
  EXPECT_EQ(stranger->content, "ok 50_50.t");
  source.set("51_50.t", "\x01missing");
  auto missing = tile(51, 50);
  EXPECT_FALSE(tiles.load_now(missing.get()));
}

TEST_F(loader_test, ATileThatIsNotThereIsReportedOnce) {
  // Asked for again and again as the view passes over it, on the caller's
  // thread and by the workers: one line for it, and one for another tile.
  source.reset(false);
  ASSERT_TRUE(tiles.start());
  source.set("5_3.t", "\x01missing");
  source.set("5_4.t", "\x01missing");
  kelo_test::log_capture log;
  auto missing = tile(5, 3), other = tile(5, 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(tiles.load_now(missing.get()));
    tiles.request(missing.get());
    source.wait_reads(uint32_t(2 * i + 2));
    tiles.dequeue(missing.get(), true);
  }
  EXPECT_FALSE(tiles.load_now(other.get()));
  const std::string text = log.text();
  const auto count = [&text](const std::string& needle) {
    int n = 0;
    for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(count("load failed: gate:: 7 5 3"), 1) << text;
  EXPECT_EQ(count("load failed: gate:: 7 5 4"), 1) << text;
}

TEST_F(loader_test, ThrowingTilesAndShutdown) {
  source.reset(false);
  ASSERT_TRUE(tiles.start());
  source.set("0_0.t", "throw");
  auto thrower = tile(0, 0);
  EXPECT_FALSE(tiles.load_now(thrower.get()));  // caught and logged
  // Each tile waits until a worker has begun to read it: on a busy machine the
  // workers may not have run yet, and stop() leaves what is queued in the queue,
  // where the thrower would outlive this test.
  tiles.request(thrower.get());
  source.wait_reads(2);
  tiles.dequeue(thrower.get(), false);  // waits for that worker if it still reads
  EXPECT_EQ(thrower->loads.load(), 2);
  auto next = tile(1, 0);
  tiles.request(next.get());
  source.wait_reads(3);
  EXPECT_TRUE(tiles.load_now(next.get()));  // the workers live on
  EXPECT_TRUE(next->is_initialized());
  EXPECT_EQ(next->loads.load(), 1);

  ASSERT_TRUE(tiles.stop());
  EXPECT_TRUE(tiles.stop());  // ended workers are skipped
  auto late = tile(2, 0);
  EXPECT_TRUE(tiles.request(late.get()));
  EXPECT_TRUE(tiles.is_busy());  // nobody takes it
  EXPECT_EQ(tiles.pending_count(), 1u);
  EXPECT_EQ(tiles.dequeue(late.get(), true), data_loader::dequeued);
  EXPECT_FALSE(tiles.is_busy());
  // Started again, the workers serve the queue once more.
  ASSERT_TRUE(tiles.start());
  EXPECT_TRUE(tiles.load_now(late.get()));
}

TEST_F(loader_test, StressOfDatasetsOverASlowSource) {
  source.reset(false);
  source.spin = 20;
  source.set("5_5.t", "bad");
  ASSERT_TRUE(tiles.start());
  std::atomic<int> handed{0};
  auto work = [&](unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32_t> coordinate(0, 99);
    std::uniform_int_distribution<int> op(0, 99);
    for (int i = 0; i < 1500; ++i) {
      const datum_id id(7, coordinate(rng), coordinate(rng));
      const int o = op(rng);
      if (o < 45) {
        dataset->request_datum(0, id);
      } else if (o < 65) {
        if (auto t = dataset->find_datum(0, id)) handed += t->is_initialized();
      } else if (o < 80) {
        dataset->remove_datum(0, id, o & 1);
      } else if (o < 92) {
        if (auto t = dataset->get_datum(0, id)) handed += t->is_initialized();
      } else if (o < 97) {
        dataset->purge(dataset_clock_now(), o & 1);
      } else if (o < 99) {
        if (auto t = dataset->find_datum(0, id)) t->modify(true);
      } else {
        dataset->clear_cache();
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned k = 0; k < 8; ++k) threads.emplace_back(work, 1000 + k);
  for (auto& t : threads) t.join();
  EXPECT_GT(handed.load(), 0);
  dataset->clear_cache();
  EXPECT_EQ(tiles.pending_count(), 0u);
  EXPECT_FALSE(tiles.is_busy());
}

}  // namespace loader_test
