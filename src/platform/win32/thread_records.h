// thread_records.h - records kept per thread ID for the life of the process.
//
// Where a thread's exception globals cannot go into a fiber-local slot, they
// go to a record of its thread ID, found by a walk of a list that only grows.
// A thread ID names one living thread at a time, so the record of a thread
// that ended serves the next thread that the system gives its ID, which keeps
// the list as long as the most threads that ever threw at once. (An ended
// thread's record is empty unless it ended inside a catch.) The first records
// are static, so that a host short of slots and of memory still gets
// exceptions; the rest come from `Allocate`, which answers zeroed memory or
// null, and are never freed.
//
// No Windows header here: the list is plain code over atomics, and so is
// tested natively, under the sanitizers, as well as in the DLL.

#ifndef ZNUTILS_PLATFORM_WIN32_THREAD_RECORDS_H
#define ZNUTILS_PLATFORM_WIN32_THREAD_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>

namespace zn::platform {

template <typename Payload, void* (*Allocate)(size_t)>
class ThreadRecords {
 public:
  static constexpr size_t kStaticRecords = 64;

  // The thread's payload, or null when it has none.
  Payload* Find(uint32_t thread) noexcept {
    for (Record* record = head_.load(std::memory_order_acquire); record != nullptr;
         record = record->next)
      if (record->thread == thread) return &record->payload;
    return nullptr;
  }

  // The calling thread's payload, made empty when it has none; null only
  // when the static records are taken and `Allocate` has no more.
  Payload* FindOrAdd(uint32_t thread) noexcept {
    if (Payload* payload = Find(thread)) return payload;
    // Only this thread adds records with its ID, so no other can have added
    // one since the walk above.
    Record* record = nullptr;
    const size_t index = used_.fetch_add(1, std::memory_order_relaxed);
    if (index < kStaticRecords) {
      record = &static_[index];
    } else {
      record = static_cast<Record*>(Allocate(sizeof(Record)));
      if (record == nullptr) return nullptr;
    }
    record->thread = thread;
    record->payload = Payload{};
    Record* head = head_.load(std::memory_order_relaxed);
    do {
      record->next = head;
    } while (!head_.compare_exchange_weak(head, record, std::memory_order_release,
                                          std::memory_order_relaxed));
    return &record->payload;
  }

 private:
  struct Record {
    uint32_t thread;
    Payload payload;
    Record* next;
  };

  Record static_[kStaticRecords] = {};
  std::atomic<size_t> used_{0};
  std::atomic<Record*> head_{nullptr};
};

}  // namespace zn::platform

#endif  // ZNUTILS_PLATFORM_WIN32_THREAD_RECORDS_H
