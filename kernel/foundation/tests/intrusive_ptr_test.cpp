/*
 * Checks the reference-counting pointer by watching two things: the count read from the object and
 * a tally its destructor raises. Each test that follows deletions passes the address of a local
 * int into the object, so the int is declared before the pointers and outlives them. The cases go
 * from plain copies through aliasing and ownership hand-over to copies made by several threads at
 * once.
 */
#include "kernel/foundation/intrusive_ptr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace intrusive_ptr_test {

namespace {

struct Tracked : Kelo::reference_counter_impl<Tracked> {
    // With not_counted set, the count reads -1 and holders leave it alone; otherwise it starts at
    // 0 and the first holder makes it 1.
    explicit Tracked(int* deletions, bool not_counted = false)
        : Kelo::reference_counter_impl<Tracked>(not_counted), deletions(deletions) {}
    virtual ~Tracked() { ++*deletions; }
    int* deletions;
};

struct Derived : Tracked {
    using Tracked::Tracked;
};

using Ptr = Kelo::intrusive_ptr<Tracked>;

TEST(IntrusivePtr, CopiesShareOneObjectDeletedOnce) {
    int deletions = 0;
    {
        Ptr a(new Tracked(&deletions));
        EXPECT_EQ(a->get_ref_count(), 1);
        Ptr b(a);
        EXPECT_EQ(a->get_ref_count(), 2);
        Ptr c;
        c = b;
        EXPECT_EQ(a->get_ref_count(), 3);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(IntrusivePtr, NotCountedObjectSurvivesEveryHolder) {
    int deletions = 0;
    // This object lives on the stack, so a delete by any holder would be an error; the -1 count
    // must survive copy, move and null assignment.
    Tracked owned(&deletions, true);
    {
        Ptr a(&owned);
        Ptr b(a), c;
        c = a;
        c = std::move(b);
        a = nullptr;
        EXPECT_EQ(owned.get_ref_count(), -1);
    }
    EXPECT_EQ(owned.get_ref_count(), -1);
    EXPECT_EQ(deletions, 0);
}

TEST(IntrusivePtr, SelfAndSameObjectAssignments) {
    int deletions = 0;
    Ptr a(new Tracked(&deletions));
    Ptr& alias = a;
    a = alias;  // self copy-assignment
    EXPECT_EQ(a->get_ref_count(), 1);
    a = a.get();  // assignment of the held raw pointer
    EXPECT_EQ(a->get_ref_count(), 1);

    // The count is 2 before and after the move: since both pointers already hold the object, a is
    // not emptied as it would be in a move between different objects.
    Ptr b(a);
    b = std::move(a);  // same object: both keep holding it
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    EXPECT_EQ(b->get_ref_count(), 2);
    EXPECT_EQ(deletions, 0);
}

TEST(IntrusivePtr, MoveAssignmentReleasesOldFirst) {
    int first = 0, second = 0;
    Ptr a(new Tracked(&first));
    Ptr b(new Tracked(&second));
    a = std::move(b);
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(b);
    EXPECT_EQ(a->get_ref_count(), 1);
}

TEST(IntrusivePtr, AssigningAnObjectOwnedByTheOldOneIsSafe) {
    // The new object is kept alive only by the old one: adding the new
    // reference before releasing the old must keep it alive.
    struct Node : Kelo::reference_counter_impl<Node> {
        Kelo::intrusive_ptr<Node> next;
    };
    Kelo::intrusive_ptr<Node> head(new Node);
    head->next = new Node;
    // The second node goes from 1 to 2 when head takes it, then back to 1 when the old node dies
    // and its next member lets go. Releasing first would destroy the second node before head held
    // it.
    head = head->next;
    EXPECT_EQ(head->get_ref_count(), 1);
}

TEST(IntrusivePtr, ReleaseThenAdoptKeepsCount) {
    int deletions = 0;
    Ptr a(new Tracked(&deletions));
    Ptr keep(a);
    Tracked* raw = a.release();
    EXPECT_FALSE(a);
    EXPECT_EQ(raw->get_ref_count(), 2);
    // Passing false takes over the reference that release() left behind, so the count stays 2;
    // adding one here would leave the object undeleted at the end.
    Ptr adopted(raw, false);
    EXPECT_EQ(raw->get_ref_count(), 2);
    adopted = nullptr;
    keep = nullptr;
    EXPECT_EQ(deletions, 1);
}

TEST(IntrusivePtr, ReleaseOfNeverCountedObjectDoesNotDelete) {
    int deletions = 0;
    Tracked t(&deletions);
    // The count is already 0, so there is no last reference to give up: it must not drop below 0
    // or delete this stack object.
    t.release_ref();
    EXPECT_EQ(t.get_ref_count(), 0);
    EXPECT_EQ(deletions, 0);
}

TEST(IntrusivePtr, DerivedConvertsAndDeletesThroughBase) {
    int deletions = 0;
    {
        Kelo::intrusive_ptr<Derived> d(new Derived(&deletions));
        Ptr base(d);
        EXPECT_EQ(base->get_ref_count(), 2);
        EXPECT_TRUE(base == d);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(IntrusivePtr, TruthTestAndSwap) {
    int deletions = 0;
    Ptr a(new Tracked(&deletions)), b;
    EXPECT_TRUE(!b);
    EXPECT_FALSE(!a);
    Tracked* raw = a.get();
    a.swap(b);
    EXPECT_EQ(b.get(), raw);
    EXPECT_FALSE(a);
    EXPECT_EQ(raw->get_ref_count(), 1);
}

// Each pass adds two references and drops both, so a lost update in any of the 80000 passes would
// leave a count other than 1, or delete the object early.
TEST(IntrusivePtr, ConcurrentCopiesKeepTheCountExact) {
    int deletions = 0;
    Ptr shared(new Tracked(&deletions));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                Ptr copy(shared);
                Ptr other(copy);
            }
        });
    // The threads use shared by reference, so they must all end before it is read and cleared.
    for (auto& th : threads) th.join();
    EXPECT_EQ(shared->get_ref_count(), 1);
    shared = nullptr;
    EXPECT_EQ(deletions, 1);
}

}  // namespace

}  // namespace intrusive_ptr_test
