/*
 * Checks that ex_lock keeps other threads out, lets its holder enter again, and is free only after
 * as many exits as entries.
 */
#include "kernel/foundation/ex_lock.h"

#include <gtest/gtest.h>

#include <thread>

namespace ex_lock_test {

namespace {

bool try_from_other_thread(Kelo::ex_lock::object& obj) {
    bool entered = false;
    // A try on the calling thread would succeed even while that thread holds the lock, so a second
    // thread has to make it. The join ensures that entered is set and the attempt is over before
    // the return.
    std::thread([&] {
        Kelo::ex_try_lock attempt(obj);
        entered = static_cast<bool>(attempt);
    }).join();
    return entered;
}

TEST(ExLock, TryLockFailsWhileAnotherThreadHolds) {
    Kelo::ex_lock::object obj;
    {
        Kelo::ex_lock hold(obj);
        EXPECT_FALSE(try_from_other_thread(obj));
    }
    // The failed attempt left nothing behind: the lock is free again.
    EXPECT_TRUE(try_from_other_thread(obj));
}

TEST(ExLock, SameThreadEntersAgainAndLeavesOncePerEntry) {
    Kelo::ex_lock::object obj;
    {
        Kelo::ex_lock outer(obj);
        {
            Kelo::ex_lock inner(obj);
            Kelo::ex_try_lock again(obj);
            EXPECT_TRUE(again);
        }
        // Two of the three entries have been left, and the outer one must still keep others out.
        EXPECT_FALSE(try_from_other_thread(obj));
    }
    EXPECT_TRUE(try_from_other_thread(obj));
}

TEST(ExLock, GuardsSerialiseWriters) {
    Kelo::ex_lock::object obj;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 50000; ++i) {
            // Without the guard, increments of the two threads could overwrite each other and the
            // sum would fall short of 2 * 50000.
            Kelo::ex_lock guard(obj);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 100000);
}

}  // namespace

}  // namespace ex_lock_test
