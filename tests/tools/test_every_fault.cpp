// test_every_fault.cpp - zninfo's file work with every fallible call and
// every allocation failed in turn: the settings file's replacement, a log's
// tail, copy and follow, and the settings file's state.
//
// After each run: the settings file is the old one or the new one byte for
// byte, no lock file is left, a failure says so with the system's reason,
// nothing is made outside the maker folder, and no file is left open. An
// allocation that fails throws std::bad_alloc, which zninfo's main turns
// into a failed command; the promises hold all the same.

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "fake/fault_countdown.h"
#include "fake/fault_loop.h"
#include "zninfo/logs/log_copy.h"
#include "zninfo/logs/log_follow.h"
#include "zninfo/logs/log_tail.h"
#include "zninfo/settings/settings_state.h"
#include "zninfo/settings/settings_store.h"

namespace zn::zninfo {
namespace {

using fake::FaultRun;
using fake::RunEveryFault;

const std::string kFolder = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2";
const std::string kFile = kFolder + "\\debug.txt";
const std::string kLock = kFile + ".lock";
const std::string kLog = kFolder + "\\gpu_bug\\gpu-.txt";
const std::string kOld = "# old\r\ngpu.info\r\n";
const std::string kNew = "# old\r\ngpu.info\r\ngpu.trace_all\r\n";
const std::string kLines = "a  one\r\nb  two\r\nc  three\r\nd  four\r\ne  five\r\n";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The system's reason: zninfo's own calls carry the fake's error text, the
// library's calls (a size, an open for the library's read) leave errno.
bool SaysWhy(const std::string& why) {
  return Contains(why, fake::State().failureText) || Contains(why, strerror(EIO));
}

// Every name the fake holds lies below the maker folder (its parents, the
// app-data folder and the rest that the fake starts with, aside).
void ExpectNothingOutsideTheMakerFolder(const std::set<std::string>& before) {
  for (const auto& file : fake::State().files)
    EXPECT_EQ(file.first.compare(0, kFolder.size() + 1, kFolder + "\\"), 0) << file.first;
  for (const std::string& folder : fake::State().directories)
    if (before.count(folder) == 0) {
      EXPECT_EQ(folder.compare(0, kFolder.size() + 1, kFolder + "\\"), 0) << folder;
    }
}

// Each line of `emitted` is one of `lines`, in their order, none twice.
void ExpectLinesOf(const std::string& emitted, const std::string& lines) {
  size_t from = 0;
  for (size_t at = 0; at < emitted.size();) {
    const size_t end = emitted.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a part of a line: " << emitted.substr(at);
    const std::string line = emitted.substr(at, end + 2 - at);
    const size_t found = lines.find(line, from);
    ASSERT_NE(found, std::string::npos) << "not in order, twice, or not a line: " << line;
    from = found + line.size();
    at = end + 2;
  }
}

TEST(ZninfoEveryFault, TheSettingsFileIsTheOldOrTheNewAndNoLockStays) {
  StoreResult result;
  bool threw = false;
  std::set<std::string> before;
  RunEveryFault("the settings file's replacement",
                {[&] {
                   fake::State().directories.insert(kFolder);
                   fake::State().files[kFile] = kOld;
                   before = fake::State().directories;
                   result = StoreResult();
                   threw = false;
                 },
                 [&] {
                   try {
                     result = StoreFile(kFile, kNew, true);
                   } catch (const std::bad_alloc&) {
                     threw = true;
                   }
                 },
                 [&](const FaultRun& run) {
                   const std::string now = fake::State().files[kFile];
                   EXPECT_TRUE(now == kOld || now == kNew) << now;
                   // One failure never leaves the lock; when every call from
                   // the Nth on fails, so does the lock's removal, and the
                   // next editor names the lock that stayed, as git does.
                   if (run.mode == fake::FaultMode::kOnlyNth) {
                     EXPECT_EQ(fake::State().files.count(kLock), 0u)
                         << "a lock file stays: " << result.why;
                   }
                   EXPECT_EQ(fake::OpenFileCount(), 0);
                   ExpectNothingOutsideTheMakerFolder(before);
                   if (!threw && result.ok) {
                     EXPECT_EQ(now, kNew);
                   }
                   if (!threw && !result.ok) {
                     EXPECT_EQ(now, kOld) << result.why;
                     EXPECT_TRUE(Contains(result.why, fake::State().failureText)) << result.why;
                   }
                   if (run.failAt == 0) {
                     EXPECT_TRUE(result.ok) << result.why;
                   }
                 }});
}

TEST(ZninfoEveryFault, ATailIsTheLastLinesOrSaysWhyNot) {
  LogTail tail;
  bool threw = false;
  RunEveryFault("a log's tail", {[&] {
                                   fake::State().directories.insert(kFolder);
                                   fake::State().directories.insert(kFolder + "\\gpu_bug");
                                   fake::State().files[kLog] = kLines;
                                   tail = LogTail();
                                   threw = false;
                                 },
                                 [&] {
                                   try {
                                     tail = ReadLogTail(kLog, 2, 16);
                                   } catch (const std::bad_alloc&) {
                                     threw = true;
                                   }
                                 },
                                 [&](const FaultRun& run) {
                                   EXPECT_EQ(fake::OpenFileCount(), 0);
                                   if (threw) return;
                                   if (tail.read)
                                     EXPECT_EQ(tail.bytes, "d  four\r\ne  five\r\n");
                                   else
                                     EXPECT_TRUE(SaysWhy(tail.why)) << tail.why;
                                   if (run.failAt == 0) {
                                     EXPECT_TRUE(tail.read) << tail.why;
                                   }
                                 }});
}

TEST(ZninfoEveryFault, ACopyIsTheWholeFileOrSaysWhyNot) {
  std::string copied;
  bool ok = false;
  bool exists = false;
  bool threw = false;
  std::string why;
  RunEveryFault("a log's copy", {[&] {
                                   fake::State().directories.insert(kFolder);
                                   fake::State().directories.insert(kFolder + "\\gpu_bug");
                                   fake::State().files[kLog] = kLines;
                                   copied.clear();
                                   copied.reserve(kLines.size());
                                   why.clear();
                                   why.reserve(256);
                                   ok = exists = threw = false;
                                 },
                                 [&] {
                                   try {
                                     ok = CopyLogFile(
                                         kLog, [&](const std::string& block) { copied += block; },
                                         &exists, &why);
                                   } catch (const std::bad_alloc&) {
                                     threw = true;
                                   }
                                 },
                                 [&](const FaultRun& run) {
                                   EXPECT_EQ(fake::OpenFileCount(), 0);
                                   EXPECT_EQ(kLines.compare(0, copied.size(), copied), 0) << copied;
                                   if (threw) return;
                                   if (ok)
                                     EXPECT_EQ(copied, kLines);
                                   else
                                     EXPECT_TRUE(SaysWhy(why)) << why;
                                   if (run.failAt == 0) {
                                     EXPECT_TRUE(ok) << why;
                                   }
                                 }});
}

TEST(ZninfoEveryFault, AFollowedLogPassesOnWholeLinesInOrderOnce) {
  std::string emitted;
  int polls = 0;
  bool threw = false;
  const std::string later = "f  six\r\n";
  RunEveryFault("a followed log", {[&] {
                                     fake::State().directories.insert(kFolder);
                                     fake::State().directories.insert(kFolder + "\\gpu_bug");
                                     fake::State().files[kLog] = kLines;
                                     emitted.clear();
                                     emitted.reserve(1024);
                                     polls = 0;
                                     threw = false;
                                   },
                                   [&] {
                                     try {
                                       FollowLogFile(
                                           kLog, 2,
                                           [&](const std::string& bytes) { emitted += bytes; },
                                           [](const std::string&) {},
                                           [&] {
                                             // The library writes a line while the log is followed.
                                             const fake::FakeWork work;
                                             if (++polls == 2) fake::State().files[kLog] += later;
                                             return polls < 4;
                                           },
                                           std::chrono::milliseconds(0));
                                     } catch (const std::bad_alloc&) {
                                       threw = true;
                                     }
                                   },
                                   [&](const FaultRun& run) {
                                     EXPECT_EQ(fake::OpenFileCount(), 0);
                                     ExpectLinesOf(emitted, kLines + later);
                                     if (run.failAt == 0) {
                                       EXPECT_EQ(emitted, "d  four\r\ne  five\r\n" + later);
                                     }
                                   }});
}

// The settings file's state looks at the real file system first, as the
// library's open would find the name, and then reads it as the library does,
// through the platform: the file is there in both.
TEST(ZninfoEveryFault, TheSettingsStateIsReadOrSaysWhyNot) {
  char folderTemplate[] = "/tmp/zn-every-fault-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::string path = std::string(folderTemplate) + "/debug.txt";
  FILE* real = fopen(path.c_str(), "wb");
  ASSERT_NE(real, nullptr);
  const std::string content = "# state\r\ngpu.fps\r\n";
  fputs(content.c_str(), real);
  fclose(real);
  SettingsAnalysis analysis;
  bool threw = false;
  RunEveryFault(
      "the settings file's state",
      {[&] {
         fake::State().files[path] = content;
         analysis = SettingsAnalysis();
         threw = false;
       },
       [&] {
         try {
           analysis = InspectSettingsFile(path);
         } catch (const std::bad_alloc&) {
           threw = true;
         }
       },
       [&](const FaultRun& run) {
         EXPECT_EQ(fake::OpenFileCount(), 0);
         if (threw) return;
         if (analysis.state == SettingsState::kRead) {
           EXPECT_TRUE(analysis.check.WarningCount() == 0);
         } else {
           EXPECT_EQ(static_cast<int>(analysis.state), static_cast<int>(SettingsState::kNotRead));
           EXPECT_EQ(static_cast<int>(analysis.reason),
                     static_cast<int>(NotReadReason::kUnreadable));
           EXPECT_TRUE(Contains(analysis.why, strerror(EIO))) << analysis.why;
         }
         if (run.failAt == 0) {
           EXPECT_EQ(static_cast<int>(analysis.state), static_cast<int>(SettingsState::kRead));
         }
       }});
  std::filesystem::remove_all(folderTemplate);
}

}  // namespace
}  // namespace zn::zninfo
