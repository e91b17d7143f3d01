// thread_safe_statics.cpp - the guards of function-local statics, as Visual
// C++'s runtime gives them to code compiled with thread-safe statics (its
// default).
//
// The compiler gives each guarded static an int, 0 before its first use.
// Its fast path compares the int with the thread's epoch and calls the
// header only while the static may still be unbuilt for this thread; the
// header lets one thread build the object (-1 marks it under construction)
// and makes every other one wait for the footer, which stamps the object
// with a new global epoch. An initialiser that throws calls the abort,
// which hands the construction to the next thread that arrives.

#define WIN32_LEAN_AND_MEAN
#include <limits.h>
#include <windows.h>

namespace {

constexpr int kUninitialised = 0;
constexpr int kBeingInitialised = -1;
constexpr int kEpochStart = INT_MIN;

SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_finished = CONDITION_VARIABLE_INIT;

}  // namespace

extern "C" {

int _Init_global_epoch = kEpochStart;
__declspec(thread) int _Init_thread_epoch = kEpochStart;

void __cdecl _Init_thread_header(int* const once) noexcept {
  AcquireSRWLockExclusive(&g_lock);
  while (*once == kBeingInitialised) SleepConditionVariableSRW(&g_finished, &g_lock, INFINITE, 0);
  if (*once == kUninitialised)
    *once = kBeingInitialised;
  else
    _Init_thread_epoch = _Init_global_epoch;  // built: this thread skips the header from now on
  ReleaseSRWLockExclusive(&g_lock);
}

void __cdecl _Init_thread_footer(int* const once) noexcept {
  AcquireSRWLockExclusive(&g_lock);
  ++_Init_global_epoch;
  *once = _Init_global_epoch;
  _Init_thread_epoch = _Init_global_epoch;
  ReleaseSRWLockExclusive(&g_lock);
  WakeAllConditionVariable(&g_finished);
}

void __cdecl _Init_thread_abort(int* const once) noexcept {
  AcquireSRWLockExclusive(&g_lock);
  *once = kUninitialised;
  ReleaseSRWLockExclusive(&g_lock);
  WakeAllConditionVariable(&g_finished);
}

}  // extern "C"
