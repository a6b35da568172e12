// The replaceable string manager and the out-of-memory hook.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>

#include "kernel/foundation/kelo_string.h"

namespace string_manager_test {

namespace {

// A heap manager that records the blocks it hands out and can be made to fail.
class RecordingMgr : public Kelo::IKeloStringMgr {
public:
  RecordingMgr() : nil_(this) {}
  Kelo::KeloStringData* Allocate(int nChars, int nCharSize) noexcept override {
    if (fail)
      return nullptr;
    auto* p = static_cast<Kelo::KeloStringData*>(std::malloc(sizeof(Kelo::KeloStringData) + (size_t(nChars) + 1) * size_t(nCharSize)));
    new (p) Kelo::KeloStringData{this, 0, nChars, {1}};
    live.insert(p);
    ++allocations;
    return p;
  }
  void Free(Kelo::KeloStringData* p) noexcept override {
    EXPECT_EQ(live.erase(p), 1u) << "freed a block this manager did not hand out";
    std::free(p);
  }
  Kelo::KeloStringData* Reallocate(Kelo::KeloStringData* p, int nChars, int nCharSize) noexcept override {
    if (fail)
      return nullptr;
    live.erase(p);
    auto* q = static_cast<Kelo::KeloStringData*>(std::realloc(static_cast<void*>(p), sizeof(Kelo::KeloStringData) + (size_t(nChars) + 1) * size_t(nCharSize)));
    q->nAllocLength = nChars;
    live.insert(q);
    return q;
  }
  Kelo::KeloStringData* GetNilString() noexcept override { return &nil_.header; }
  Kelo::IKeloStringMgr* Clone() noexcept override { return this; }

  std::set<Kelo::KeloStringData*> live;
  int allocations = 0;
  bool fail = false;

private:
  Kelo::KeloNilStringData nil_;
};

RecordingMgr* g_current = nullptr;
Kelo::IKeloStringMgr* current_mgr() { return g_current; }
Kelo::IKeloStringMgr* no_mgr() { return nullptr; }

// Restores the default manager and out-of-memory handler after each test.
class StringManager : public ::testing::Test {
protected:
  void TearDown() override {
    Kelo::set_string_manager(&Kelo::default_string_manager);
    Kelo::set_no_memory_handler(nullptr);
    g_current = nullptr;
  }
};

TEST_F(StringManager, SwitchKeepsOldStringsWithTheirOldManager) {
  RecordingMgr first;
  g_current = &first;
  Kelo::set_string_manager(&current_mgr);
  auto* before = new CKeloString(u"made by the first manager");
  CKeloStringA narrowBefore("narrow");
  EXPECT_EQ(before->GetData()->pStringMgr, &first);
  EXPECT_EQ(narrowBefore.GetData()->pStringMgr, &first);  // both widths follow the switch

  RecordingMgr second;
  g_current = &second;
  CKeloString after(u"made by the second manager");
  EXPECT_EQ(after.GetData()->pStringMgr, &second);
  CKeloString copy = *before;  // copies share data and keep its manager
  EXPECT_EQ(copy.GetData(), before->GetData());
  EXPECT_EQ(first.live.size(), 2u);

  delete before;
  copy.Empty();
  EXPECT_EQ(first.live.size(), 1u);  // freed by the first manager, not the current one
  EXPECT_EQ(second.live.size(), 1u);
  after.Empty();
  EXPECT_TRUE(second.live.empty());
  narrowBefore.Empty();
  EXPECT_TRUE(first.live.empty());
}

TEST_F(StringManager, AssignmentAcrossManagersCopiesIntoTheTargetsManager) {
  RecordingMgr a, b;
  CKeloString sa(u"text", &a), sb(&b);
  sb = sa;
  EXPECT_EQ(sb, u"text");
  EXPECT_EQ(sb.GetData()->pStringMgr, &b);
  EXPECT_NE(sb.GetData(), sa.GetData());
  CKeloString empty(&a);
  sb = empty;
  EXPECT_EQ(sb.GetData(), b.GetNilString());
  sb = std::move(sa);  // a move takes the data, manager included
  EXPECT_EQ(sb.GetData()->pStringMgr, &a);
  EXPECT_EQ(sa.GetData(), b.GetNilString());  // the old empty data of the target comes back
}

TEST_F(StringManager, MissingManagerRaisesFailure) {
  for (Kelo::string_manager_fn fn : {&no_mgr, static_cast<Kelo::string_manager_fn>(nullptr)}) {
    Kelo::set_string_manager(fn);
    try {
      CKeloString s(u"x");
      FAIL() << "constructed without a manager";
    } catch (const Kelo::string_exception& e) {
      EXPECT_EQ(e.code(), Kelo::hr_fail);
    }
    EXPECT_THROW(CKeloStringA(), Kelo::string_exception);
  }
}

TEST_F(StringManager, OutOfMemoryGoesThroughTheHook) {
  RecordingMgr mgr;
  mgr.fail = true;
  CKeloString s(&mgr);
  EXPECT_THROW(s = u"needs memory", std::bad_alloc);  // the default handler
  EXPECT_TRUE(s.IsEmpty());

  struct Custom {};
  static int calls = 0;
  Kelo::no_memory_handler old = Kelo::set_no_memory_handler([] {
    ++calls;
    throw Custom{};
  });
  EXPECT_NE(old, nullptr);
  EXPECT_THROW(s.Append(u"more"), Custom);
  EXPECT_THROW(Kelo::no_memory(), Custom);
  EXPECT_EQ(calls, 2);

  // A handler that returns does not let the string carry on without memory.
  Kelo::set_no_memory_handler([] {});
  EXPECT_THROW(s.AppendChar(u'x'), std::bad_alloc);
  EXPECT_TRUE(s.IsEmpty());
}

TEST_F(StringManager, GrowingAnUnsharedStringReallocatesInPlace) {
  RecordingMgr mgr;
  CKeloString s(&mgr);
  for (int i = 0; i < 1000; ++i)
    s.AppendChar(u'a');
  EXPECT_EQ(s.GetLength(), 1000);
  EXPECT_LE(mgr.allocations, 2);  // one allocation, then reallocations
  EXPECT_EQ(mgr.live.size(), 1u);
}

}  // namespace

}  // namespace string_manager_test
