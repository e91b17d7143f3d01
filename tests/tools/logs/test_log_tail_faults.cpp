// test_log_tail_faults.cpp - the tail of a log whose last line is longer than
// any the library writes, with every fallible call failed in turn: the cut
// line whole from the start of its word, or the system's reason, and no file
// left open (over the fake platform).

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <new>
#include <string>

#include "fake/fake_platform.h"
#include "fake/fault_countdown.h"
#include "fake/fault_loop.h"
#include "zninfo/logs/log_tail.h"

namespace zn::zninfo {
namespace {

using fake::FaultRun;
using fake::RunEveryFault;

const std::string kFolder = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2\\gpu_bug";
const std::string kLog = kFolder + "\\gpu-.txt";

bool SaysWhy(const std::string& why) {
  return why.find(fake::State().failureText) != std::string::npos ||
         why.find(strerror(EIO)) != std::string::npos;
}

TEST(LogTailFaults, ACutLineIsShownFromItsWordOrTheReasonIsGiven) {
  // The cut falls in "C:\Users\zn": its word is read again from before the
  // cut, so that the tail shows the name whole.
  const std::string head = "t  opened C:\\Users\\zn";
  const std::string line = head + std::string(kMaxLineBytes, 'x') + "\r\n";
  const std::string file = "a  one\r\n" + line;
  const std::string expected = "C:\\Users\\zn" + std::string(kMaxLineBytes, 'x') + "\r\n";
  LogTail tail;
  bool threw = false;
  RunEveryFault("a cut line's tail", {[&] {
                                        fake::State().directories.insert(kFolder);
                                        fake::State().files[kLog] = file;
                                        tail = LogTail();
                                        threw = false;
                                      },
                                      [&] {
                                        try {
                                          tail = ReadLogTail(kLog, 2, 4096);
                                        } catch (const std::bad_alloc&) {
                                          threw = true;
                                        }
                                      },
                                      [&](const FaultRun& run) {
                                        EXPECT_EQ(fake::OpenFileCount(), 0);
                                        EXPECT_EQ(fake::State().files[kLog], file);
                                        if (threw) return;
                                        if (tail.read) {
                                          EXPECT_TRUE(tail.cut);
                                          EXPECT_EQ(tail.bytes, expected);
                                        } else {
                                          EXPECT_TRUE(SaysWhy(tail.why)) << tail.why;
                                        }
                                        if (run.failAt == 0) {
                                          EXPECT_TRUE(tail.read) << tail.why;
                                        }
                                      }});
}

}  // namespace
}  // namespace zn::zninfo
