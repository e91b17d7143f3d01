// scoped_calls.h - a backend's table of system functions, swapped for one test.
//
// A test changes entries of the table (system_calls_*.h, file_calls_*.h)
// through the scoped object, which puts every entry back when it goes, so
// that no failing function outlives the test that put it there.

#ifndef ZNUTILS_TESTS_BACKEND_SCOPED_CALLS_H
#define ZNUTILS_TESTS_BACKEND_SCOPED_CALLS_H

namespace zn::test {

template <typename Table>
class ScopedCalls {
 public:
  explicit ScopedCalls(Table& table) : table_(table), saved_(table) {}
  ~ScopedCalls() { table_ = saved_; }
  ScopedCalls(const ScopedCalls&) = delete;
  ScopedCalls& operator=(const ScopedCalls&) = delete;

  Table* operator->() { return &table_; }
  const Table& real() const { return saved_; }

 private:
  Table& table_;
  const Table saved_;
};

}  // namespace zn::test

#endif  // ZNUTILS_TESTS_BACKEND_SCOPED_CALLS_H
