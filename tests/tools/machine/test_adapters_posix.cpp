// test_adapters_posix.cpp - the adapters as the Linux half finds them:
// the DRM cards of a made-up sysfs.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/report/report_test_helpers.h"
#include "zninfo/host/calls_posix.h"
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

// What sysfs may hold short of a whole PCI card, card by card.
TEST_F(DrmTree, WhatACardDoesNotTellIsSaidSo) {
  // Its ids and its driver, but no subsystem ids; its module has a version.
  Write("card0/device/vendor", "0x8086\n");
  Write("card0/device/device", "0x9a49\n");
  Write("card0/device/uevent", "PCI_SLOT_NAME=0000:00:02.0\n");
  Write("drivers/i915/module/version", "1.6.0\n");
  std::filesystem::create_directory_symlink("../../drivers/i915", root_ / "card0/device/driver");
  // A vendor without a device, and a subsystem vendor without its device.
  Write("card2/device/vendor", "0x10de\n");
  Write("card3/device/vendor", "0x1002\n");
  Write("card3/device/device", "0x73bf\n");
  Write("card3/device/subsystem_vendor", "0x1002\n");
  // An id that is no number, and no driver bound at all.
  Write("card10/device/vendor", "none\n");
  Write("card10/device/device", "0x0001\n");
  Write("card/dev", "226:0\n");  // no card's number: not a card

  const AdapterList list = DrmAdapters(root_.string());
  ASSERT_TRUE(list.listed);
  ASSERT_EQ(list.adapters.size(), 4u);
  const AdapterFacts& intel = list.adapters[0];
  EXPECT_EQ(intel.name, "card0");
  EXPECT_TRUE(intel.idsKnown);
  EXPECT_EQ(intel.subsystemId, 0u);
  EXPECT_EQ(intel.kernelDriver, "i915");  // from the link, as uevent names none
  EXPECT_EQ(intel.busId, "0000:00:02.0");
  EXPECT_EQ(intel.driverVersion, "1.6.0");
  EXPECT_EQ(intel.driverSource, "the kernel module's version");
  EXPECT_EQ(list.adapters[1].name, "card2");
  EXPECT_FALSE(list.adapters[1].idsKnown);
  EXPECT_EQ(list.adapters[1].idsWhy,
            "the device gives no PCI vendor and device IDs (not a PCI device)");
  EXPECT_EQ(list.adapters[2].name, "card3");
  EXPECT_TRUE(list.adapters[2].idsKnown);
  EXPECT_EQ(list.adapters[2].subsystemId, 0u);
  const AdapterFacts& odd = list.adapters[3];
  EXPECT_EQ(odd.name, "card10");
  EXPECT_FALSE(odd.idsKnown);
  EXPECT_EQ(odd.kernelDriver, "");
  EXPECT_EQ(odd.driverWhy, "no kernel driver is bound to the device");
  EXPECT_EQ(list.adapters[2].driverWhy, "no kernel driver is bound to the device");
}

TEST_F(DrmTree, NoCardsOrNoFolderToListSaysWhy) {
  Write("version", "drm 1.1.0 20060810\n");
  Write("renderD128/dev", "226:128\n");
  AdapterList list = DrmAdapters(root_.string());
  EXPECT_TRUE(list.listed);
  EXPECT_TRUE(list.adapters.empty());
  EXPECT_EQ(list.why, "the kernel lists no DRM card");

  // A file where the folder should be: the system's reason, without the
  // guess that fits a folder that is not there.
  list = DrmAdapters((root_ / "version").string());
  EXPECT_FALSE(list.listed);
  EXPECT_EQ(list.why, (root_ / "version").string() + " cannot be listed: Not a directory");

  list = DrmAdapters((root_ / "absent").string());
  EXPECT_EQ(list.why, (root_ / "absent").string() +
                          " cannot be listed: No such file or directory (no DRM driver is loaded, "
                          "or this is a container without it)");
}

// The machine's query reads the folder the call table names.
TEST_F(DrmTree, TheMachineQueryListsTheKernelsFolder) {
  Write("card0/device/uevent", "DRIVER=virtio-pci\n");
  ScopedPosixCalls calls;
  Posix().drm = root_.c_str();
  const AdapterList list = SystemMachineQuery().Adapters();
  EXPECT_EQ(list.source, root_.string());
  ASSERT_EQ(list.adapters.size(), 1u);
  EXPECT_EQ(list.adapters[0].kernelDriver, "virtio-pci");
}

}  // namespace
}  // namespace zn::zninfo
