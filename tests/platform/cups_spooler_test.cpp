// The CUPS spooler against the test printers: the facts of each queue and its driver settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "platform/cups_devmode.hpp"
#include "platform/cups_printer_status.hpp"
#include "platform/cups_spooler.hpp"
#include "rig/test_printers.hpp"

namespace {

// The spooler member is built with the fixture, before SetUp calls the rig; the test bodies ask it
// about queues only after that.
class CupsSpooler : public testing::Test {
  protected:
    void SetUp() override { test_printers::rig(); }
    // The reference points into infos, so the vector must outlive it.
    const platform::PrinterInfo& info_of(const std::vector<platform::PrinterInfo>& infos,
                                         const std::string& name) {
        for (const auto& info : infos) {
            if (info.printer_name == name)
                return info;
        }
        // ASSERT macros need a function returning void; gtest reports this exception as a failure
        // of the running test.
        throw std::runtime_error("no queue " + name);
    }
    // The null argument stands for the missing dialog that the settings prompt test at the end
    // relies on.
    std::unique_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
};

TEST_F(CupsSpooler, ReportsEachQueuesFacts) {
    const auto size = spooler->printers_size();
    ASSERT_TRUE(size) << size.error();
    // The size comes from the call before, and the list is read with exactly that much room.
    const auto infos = spooler->printers(*size);
    ASSERT_TRUE(infos) << infos.error();
    const auto& photo = info_of(*infos, "photo");
    EXPECT_EQ(photo.server_name, "");
    EXPECT_EQ(photo.port_name, test_printers::rig().photo_uri);
    EXPECT_EQ(photo.driver_name, "Corvanta Test Photo 600");
    EXPECT_EQ(photo.status, 0u);
    EXPECT_EQ(info_of(*infos, "paused").status, platform::printer_status::paused);
    EXPECT_EQ(info_of(*infos, "rejecting").status, 0u);
    // Two queues may share one device address: this one reports the same port as "photo".
    EXPECT_EQ(info_of(*infos, "secured").port_name, test_printers::rig().photo_uri);
    // The pool's port is the addresses of both its printers, joined by a comma without a space,
    // photo first.
    EXPECT_EQ(info_of(*infos, "pool").port_name,
              test_printers::rig().photo_uri + "," + test_printers::rig().office_uri);
    // One less than the reported size must be refused, not answered with a shortened list.
    EXPECT_FALSE(spooler->printers(*size - 1));
}

TEST_F(CupsSpooler, CountsTheJobsOfAQueue) {
    // A job for the paused queue waits there until it is cancelled.
    char line[256] = {};
    // Error output is joined to the normal output, so when lp fails its message lands in line and
    // is shown by the assertion on the job's name.
    FILE* lp = popen("lp -d paused -t count /etc/hostname 2>&1", "r");
    ASSERT_NE(lp, nullptr);
    ASSERT_NE(std::fgets(line, sizeof line, lp), nullptr);
    pclose(lp);
    std::cmatch job;
    ASSERT_TRUE(std::regex_search(line, job, std::regex("paused-[0-9]+"))) << line;
    auto handle = spooler->open("paused");
    ASSERT_TRUE(handle) << handle.error();
    const auto info = (*handle)->info((*handle)->info_size());
    // The job is cancelled before info is checked, so a failed query does not leave it waiting in
    // the paused queue.
    EXPECT_EQ(std::system(("cancel " + job.str()).c_str()), 0);
    ASSERT_TRUE(info) << info.error();
    // Other jobs may be waiting in the same queue, so only a lower bound holds.
    EXPECT_GE(info->jobs, 1u);
}

// The defaults travel as a block of bytes: settings_size gives its length, default_settings fills
// it and decode_devmode turns it back into options. The comparison is on the whole set, so an
// option too many fails as well.
TEST_F(CupsSpooler, GivesEachQueuesDefaultOptions) {
    struct Case {
        std::string queue;
        platform::CupsOptions options;
    };
    // clang-format off
    const Case cases[] = {
        {"photo", {{"copies", "1"}, {"media", "na_index-4x6-ext_6x8in"}, {"orientation-requested", "3"}, {"print-color-mode", "color"}, {"print-quality", "4"}, {"sides", "one-sided"}}},
        {"office", {{"copies", "1"}, {"media", "iso_a4_210x297mm"}, {"orientation-requested", "3"}, {"print-color-mode", "monochrome"}, {"print-quality", "4"}, {"sides", "one-sided"}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto handle = spooler->open(c.queue);
        ASSERT_TRUE(handle) << handle.error();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>((*handle)->settings_size()));
        ASSERT_EQ((*handle)->default_settings(bytes), platform::settings_answer::ok);
        const auto options = platform::decode_devmode(bytes);
        ASSERT_TRUE(options) << options.error();
        EXPECT_EQ(*options, c.options) << c.queue;
    }
}

TEST_F(CupsSpooler, MakesDeviceContextsFromTheSettingsMedia) {
    auto handle = spooler->open("office");
    ASSERT_TRUE(handle);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>((*handle)->settings_size()));
    ASSERT_EQ((*handle)->default_settings(bytes), platform::settings_answer::ok);
    const auto a4 = spooler->create_dc("office", bytes);
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->device_caps(platform::DeviceCap::logpixelsx), 300);
    // A4 is 210 by 297 mm; at 300 dots per inch that is 210 / 25.4 * 300 = 2480.3 and 297 / 25.4 *
    // 300 = 3507.9, rounded to 2480 and 3508.
    EXPECT_EQ(a4->device_caps(platform::DeviceCap::physicalwidth), 2480);
    EXPECT_EQ(a4->device_caps(platform::DeviceCap::physicalheight), 3508);
    EXPECT_EQ(a4->device_caps(platform::DeviceCap::physicaloffsetx), 50);
    // A zeroed block of the right length is still refused, so the length alone does not make
    // settings valid.
    EXPECT_EQ(spooler->create_dc("office", std::vector<std::uint8_t>(bytes.size())), nullptr);
    EXPECT_EQ(spooler->create_dc("no-such-queue", bytes), nullptr);
}

TEST_F(CupsSpooler, OpensOnlyQueuesThatExist) {
    // An empty name gets the same error as an unknown one; it does not fall back to some default
    // queue.
    for (const std::string name : {"", "no-such-queue"}) {
        const auto handle = spooler->open(name);
        ASSERT_FALSE(handle) << name;
        EXPECT_EQ(handle.error(), "The printer or class does not exist. (0x00000406)");
    }
}

TEST_F(CupsSpooler, WithoutADialogTheSettingsPromptFails) {
    auto handle = spooler->open("photo");
    ASSERT_TRUE(handle);
    // The buffer has the full size, so the failure cannot come from too little room.
    std::vector<std::uint8_t> out(static_cast<std::size_t>((*handle)->settings_size()));
    EXPECT_EQ((*handle)->prompt_settings(out, {}), platform::settings_answer::failed);
}

}  // namespace
