// test_thread_records.cpp - the per-thread-ID records that hold the mingw-w64
// DLL's exception globals when the host has taken every fiber-local slot:
// past the static records the list goes on in allocated ones, and every
// thread keeps finding the record it was given, the first one included.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/win32/thread_records.h"

namespace zn::platform {
namespace {

struct Payload {
  void* caught;
  unsigned int uncaught;
};

// Zeroed records from a fixed arena, so that nothing is left for the leak
// checker; `g_left` says how many more it gives before it answers null.
alignas(alignof(std::max_align_t)) unsigned char g_arena[64 * 64];
size_t g_arenaUsed = 0;
size_t g_left = 0;

void* Allocate(size_t size) {
  const size_t rounded = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  if (g_left == 0 || g_arenaUsed + rounded > sizeof(g_arena)) return nullptr;
  --g_left;
  void* block = g_arena + g_arenaUsed;
  g_arenaUsed += rounded;
  return block;
}

using Records = ThreadRecords<Payload, Allocate>;
constexpr size_t kStatic = Records::kStaticRecords;

struct RecordsCase {
  const char* name;
  size_t threads;      // IDs 1000, 1001, ... added in that order
  size_t allocatable;  // records the allocator gives beyond the static ones
  size_t withRecord;   // how many of them get one
};

class ThreadRecordsTest : public testing::TestWithParam<RecordsCase> {
 protected:
  void SetUp() override {
    g_arenaUsed = 0;
    g_left = GetParam().allocatable;
  }
};

TEST_P(ThreadRecordsTest, EveryThreadFindsItsOwnRecordAfterTheOthersAreAdded) {
  const RecordsCase& c = GetParam();
  auto records = std::make_unique<Records>();
  std::vector<Payload*> given;
  for (size_t i = 0; i < c.threads; ++i) {
    const uint32_t thread = static_cast<uint32_t>(1000 + i);
    Payload* payload = records->FindOrAdd(thread);
    if (i < c.withRecord) {
      ASSERT_NE(payload, nullptr) << "thread " << i;
      payload->uncaught = thread;  // marks whose record it is
    } else {
      EXPECT_EQ(payload, nullptr) << "thread " << i;
    }
    given.push_back(payload);
  }
  for (size_t i = 0; i < c.threads; ++i) {
    const uint32_t thread = static_cast<uint32_t>(1000 + i);
    Payload* found = records->Find(thread);
    EXPECT_EQ(found, given[i]) << "thread " << i << " of " << c.threads;
    if (found != nullptr) EXPECT_EQ(found->uncaught, thread);
    // Asked again, a thread gets its record, not a new one.
    if (i < c.withRecord) EXPECT_EQ(records->FindOrAdd(thread), given[i]);
  }
  EXPECT_EQ(records->Find(999), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ThreadRecordsTest,
    testing::Values(RecordsCase{"StaticOnly", kStatic, 0, kStatic},
                    // The first record beyond the static ones, then more.
                    RecordsCase{"FirstAllocated", kStatic + 1, 1, kStatic + 1},
                    RecordsCase{"SeveralAllocated", kStatic + 5, 5, kStatic + 5},
                    // No memory left: the newcomer gets none, the others keep theirs.
                    RecordsCase{"AllocatorExhausted", kStatic + 2, 0, kStatic}),
    [](const testing::TestParamInfo<RecordsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zn::platform
