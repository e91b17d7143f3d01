// concurrency_hostinfo.cpp - host facts asked from many threads at once.
//
// Rendering threads ask for the Windows version and the OpenGL version
// whenever they like. Racing first calls of znGetWinVersion must all see the
// finished, corrected record (never the 6.2 that the first query reports
// before the correction), and a reader of the OpenGL version racing a setter
// must get a pair that one version text gave, never one number of each.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "fake/fake_platform.h"
#include "hostinfo/hostinfo.h"
#include "settings/config.h"
#include "znutils.h"

namespace {

// The first caller sleeps between the version query and its correction, so
// that every other caller comes while the record still says 6.2.
void SleepInTheKernelQuery(zn::fake::HookedCall call) {
  if (call == zn::fake::HookedCall::kQueryKernelVersion)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

TEST(HostInfoContention, RacingFirstCallsAllSeeTheCorrectedVersion) {
  zn::fake::ScopedFakePlatform platform;
  const zn::fake::ScopedCallHook hook(SleepInTheKernelQuery);
  platform.state().version.dwMajorVersion = 6;
  platform.state().version.dwMinorVersion = 2;
  platform.state().version.dwBuildNumber = 9200;
  platform.state().kernelResult = zn::platform::KernelVersionResult::kOk;
  platform.state().kernelMajor = 10;
  platform.state().kernelMinor = 0;

  for (int round = 0; round < 50; ++round) {
    zn::hostinfo::ResetForTesting();
    platform.state().calls.queryVersion = 0;
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        const OSVERSIONINFOEXA* version = znGetWinVersion();
        if (version->dwMajorVersion != 10 || version->dwMinorVersion != 0 ||
            version->dwBuildNumber != 9200)
          ++wrong;
      });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(platform.state().calls.queryVersion, 1);
  }
  zn::hostinfo::ResetForTesting();
}

TEST(HostInfoContention, OpenGLVersionIsReadAsOnePair) {
  zn::fake::ScopedFakePlatform platform;
  zn::settings::ClearConfig();  // logging off: the setter's log line stops at the gate
  zn::hostinfo::ResetForTesting();
  znSetRawGraphicsCardInfo(nullptr, nullptr, "4.6");

  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      int32_t major = 0, minor = 0;
      znGetDesktopGLVersion(&major, &minor);
      if (!((major == 4 && minor == 6) || (major == 3 && minor == 3))) ++mixed;
      ++reads;
    }
  });
  // Only the numbers are read here; the text buffers belong to the one
  // writer until it is done. The setter goes on until the reader, which may
  // be slow to start, has read often enough to meet it.
  for (int i = 0; i < 20000 || reads.load() < 20000; ++i)
    znSetRawGraphicsCardInfo(nullptr, nullptr, i % 2 ? "4.6" : "3.3");
  done = true;
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
  zn::hostinfo::ResetForTesting();
}

}  // namespace
