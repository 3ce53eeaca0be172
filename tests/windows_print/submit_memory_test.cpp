// Memory over a day of printing: the same document printed again and again on the blocking pool,
// as the application prints, leaves the process no larger than after its first print, and one
// print holds little more than one page raster at its peak. The resident size measures glibc's
// allocator as start-up bounds it.
#include <boost/asio/post.hpp>

#include <future>

#include "engine_fixture.hpp"
#include "platform/async_runtime.hpp"
#include "platform/system_allocator.hpp"
#include "support/peak_memory.hpp"
#include "support_imaging_fixtures.hpp"

namespace {

double resident_mib() {
    return static_cast<double>(peak_memory::status_kib("VmRSS")) / 1024;
}

// A4 at 66 %: 1637 × 2315 pixels of 4 bytes.
constexpr double page_raster_mib = 1637.0 * 2315.0 * 4.0 / (1 << 20);

class PrintMemory : public EngineTest {
  protected:
    // As start-up does, before anything large is allocated.
    void SetUp() override {
        platform::bound_allocator();
        EngineTest::SetUp();
    }

    // One print on a thread of the blocking pool.
    void print_on_pool(const native::HelperRequest& request) {
        std::promise<Result<json::Tree>> done;
        boost::asio::post(runtime.blocking_executor(),
                          [&] { done.set_value(run("print", request)); });
        const auto reply = done.get_future().get();
        ASSERT_TRUE(reply) << reply.error();
    }

    // Ten page rasters of 15 MB a print.
    native::HelperRequest ten_a4_pages_at_66_percent() {
        const auto pdf = folder / "ten.pdf";
        imaging_fixtures::cairo_pdf(pdf, 10, 595.2756, 841.8898);
        auto request = request_for(test_printers::photo, pdf);
        request.scale_percent = 66;
        request.copies = 1;
        save_ticket(request);
        return request;
    }

    platform::AsyncRuntime runtime;
};

TEST_F(PrintMemory, APrintHoldsAtMostOneAndAHalfPageRastersAtItsPeak) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator holds freed memory in quarantine";
#endif
    auto request = ten_a4_pages_at_66_percent();
    request.copies = 2;  // the render ahead runs through the copies loop as well
    save_ticket(request);
    print_on_pool(request);  // the renderer's one-time set-up and the pool's threads
    const double before = resident_mib();
    const double peak =
        static_cast<double>(peak_memory::peak_above_start_kib([&] { print_on_pool(request); })) /
        1024;
    EXPECT_LE(peak, 1.5 * page_raster_mib)
        << "a print took " << peak << " MiB above the " << before << " MiB before it";
}

TEST_F(PrintMemory, TheTwelfthPrintOfADocumentLeavesThePrintAsLargeAsTheFirst) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator holds freed memory in quarantine";
#endif
    const auto request = ten_a4_pages_at_66_percent();
    print_on_pool(request);
    const double after_first = resident_mib();
    for (int print = 2; print <= 12; ++print)
        print_on_pool(request);
    const double after_twelfth = resident_mib();
    EXPECT_LE(after_twelfth, 1.2 * after_first)
        << "after the first print " << after_first << " MiB, after the twelfth " << after_twelfth
        << " MiB";
}

}  // namespace
