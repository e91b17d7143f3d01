// test_adapters_posix.cpp - the adapters as the Linux half finds them:
// the DRM cards of a made-up sysfs.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/report/report_test_helpers.h"
#include "zninfo/machine/machine_facts.h"
#include "zninfo/report/machine_report.h"

namespace zn::zninfo {
namespace {

// Checks DrmAdapters against a folder tree that imitates sysfs, so the results do not depend on
// the graphics hardware of the machine running the tests. Each test gets its own temporary folder,
// fills it through Write and hands its path to DrmAdapters, then also checks the report text made
// from the list. The folder is removed after the test.
class DrmTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated buffer; the
    // finished name is copied to root_ only once it has succeeded.
    std::string pattern = (std::filesystem::temp_directory_path() / "zn-drm-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it.
    std::ofstream(file) << text;
  }
  std::filesystem::path root_;
};

TEST_F(DrmTree, ListsEachCardWithItsIdsAndDriverButNotItsConnectors) {
  Write("card1/device/vendor", "0x1002\n");
  Write("card1/device/device", "0x73bf\n");
  Write("card1/device/subsystem_vendor", "0x1002\n");
  Write("card1/device/subsystem_device", "0x0e3a\n");
  Write("card1/device/revision", "0xc1\n");
  Write("card1/device/uevent", "DRIVER=amdgpu\nPCI_SLOT_NAME=0000:03:00.0\n");
  Write("card1-DP-1/status", "connected\n");
  // card0 is written after card1 yet expected first, so the list does not follow the order of
  // creation. It has a driver but no id files, which must leave idsKnown false.
  Write("card0/device/uevent", "DRIVER=simple-framebuffer\n");
  Write("renderD128/dev", "226:128\n");

  const AdapterList list = DrmAdapters(root_.string());
  ASSERT_TRUE(list.listed);
  ASSERT_EQ(list.adapters.size(), 2u);
  EXPECT_EQ(list.adapters[0].name, "card0");
  EXPECT_FALSE(list.adapters[0].idsKnown);
  EXPECT_EQ(list.adapters[0].kernelDriver, "simple-framebuffer");
  const AdapterFacts& amd = list.adapters[1];
  EXPECT_EQ(amd.vendorId, 0x1002u);
  EXPECT_EQ(amd.deviceId, 0x73BFu);
  // Two files make one number, the device above the vendor: 0x0E3A << 16 | 0x1002 = 0x0E3A1002,
  // the same layout as on the Windows side.
  EXPECT_EQ(amd.subsystemId, 0x0E3A1002u);
  EXPECT_EQ(amd.revision, 0xC1u);
  EXPECT_EQ(amd.kernelDriver, "amdgpu");
  EXPECT_EQ(amd.busId, "0000:03:00.0");
  const std::string text = AdaptersText(AdaptersJson(list));
  EXPECT_TRUE(Contains(text, "vendor 0x1002 (AMD), device 0x73BF")) << text;
  EXPECT_TRUE(Contains(text, "amdgpu, at 0000:03:00.0")) << text;
  EXPECT_TRUE(Contains(text, "not a PCI device")) << text;
}

// An unlistable folder must differ from one without cards: listed stays false and the reason
// reaches the report.
TEST_F(DrmTree, AMissingFolderSaysWhy) {
  const AdapterList list = DrmAdapters((root_ / "absent").string());
  EXPECT_FALSE(list.listed);
  EXPECT_TRUE(Contains(list.why, "cannot be listed")) << list.why;
  EXPECT_TRUE(Contains(AdaptersText(AdaptersJson(list)), "not known:"));
}

}  // namespace
}  // namespace zn::zninfo
