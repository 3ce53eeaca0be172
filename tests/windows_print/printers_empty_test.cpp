// A print system without queues lists no printers; one that cannot be reached is a failure.
#include <gtest/gtest.h>

#include <thread>

#include "platform/cups_spooler.hpp"
#include "rig/test_printers.hpp"
#include "windows_print/printers.hpp"

namespace {

// libcups reads CUPS_SERVER once per thread: each case asks from a thread of its own.
template <class F>
void on_new_thread(F&& body) {
    std::thread thread(std::forward<F>(body));
    thread.join();
}

TEST(PrintersWithoutQueues, GiveTheEmptyList) {
    test_printers::use_empty_server();
    on_new_thread([] {
        const auto spooler = platform::cups_spooler(nullptr);
        const auto printers = windows_print::printers(*spooler);
        ASSERT_TRUE(printers) << printers.error();
        EXPECT_TRUE(printers->empty());
    });
}

TEST(PrintersOfAnUnreachablePrintSystem, FailWithItsText) {
    test_printers::rig();
    // The empty scheduler's port, on an address where nothing listens.
    const auto port = test_printers::rig().empty_server.substr(sizeof("localhost:") - 1);
    setenv("CUPS_SERVER", ("127.0.0.2:" + port).c_str(), 1);
    on_new_thread([] {
        const auto spooler = platform::cups_spooler(nullptr);
        const auto printers = windows_print::printers(*spooler);
        ASSERT_FALSE(printers);
        EXPECT_NE(printers.error().find("(0x"), std::string::npos) << printers.error();
    });
}

}  // namespace
