/*
 * Checks the texts that err makes from platform errors, error codes and exceptions, and that an
 * apartment guard can be entered and moved on several threads at once.
 */
#include "windows_print/engine_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <vector>

#include "windows_print/apartment.hpp"

namespace {

using windows_print::err;
using windows_print::PlatformError;

// The code is printed as eight upper-case digits padded with zeros, so 1 becomes 0x00000001.
// Without a message it stands alone, with no brackets.
TEST(EngineErrorText, PlatformErrorsShowTheirCodeInHex) {
    struct Case {
        PlatformError error;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {{0x80070005u, "Access is denied."}, "Access is denied. (0x80070005)"},
        {{0x8000FFFFu, "Catastrophic failure"}, "Catastrophic failure (0x8000FFFF)"},
        {{0x1u, "Small code"}, "Small code (0x00000001)"},
        {{0xC00D36B4u, ""}, "0xC00D36B4"},
        {{0u, ""}, "0x00000000"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(err(c.error), c.text);
}

TEST(EngineErrorText, FileErrorsCarryTheSystemErrorText) {
    EXPECT_EQ(err(std::error_code(ENOENT, std::system_category())),
              "No such file or directory (os error 2)");
    // This code belongs to the generic category, not the system one, and must still show its
    // number.
    EXPECT_EQ(err(std::make_error_code(std::errc::permission_denied)),
              "Permission denied (os error 13)");

    std::error_code code;
    (void)std::filesystem::file_size("/nonexistent/corvanta/file", code);
    EXPECT_EQ(err(code), "No such file or directory (os error 2)");

    try {
        (void)std::filesystem::file_size("/nonexistent/corvanta/file");
        FAIL() << "file_size did not throw";
    } catch (const std::filesystem::filesystem_error& error) {
        // The exception's own what() also names the path; err gives the same short text as for the
        // bare code.
        EXPECT_EQ(err(error), "No such file or directory (os error 2)");
    }
}

TEST(EngineErrorText, FileErrorsWithoutASystemCodeKeepTheirDescription) {
    // Stream errors are not numbered like system errors, so no "os error" suffix may be added.
    const std::error_code stream_error = std::make_error_code(std::io_errc::stream);
    EXPECT_EQ(err(stream_error), stream_error.message());
    const std::system_error error(stream_error, "stream ended");
    EXPECT_EQ(err(error), error.what());
}

TEST(EngineErrorText, LibraryTextsPassThroughUnchanged) {
    EXPECT_EQ(err(std::runtime_error("invalid base64 length")), "invalid base64 length");
    // Held through the base class, so the text has to come from the virtual what().
    const std::exception& as_base = std::invalid_argument("PDF object 4 0 is damaged");
    EXPECT_EQ(err(as_base), "PDF object 4 0 is damaged");
}

TEST(Apartment, OneGuardPerCallOnManyThreads) {
    std::vector<std::future<bool>> calls;
    for (int i = 0; i < 8; ++i) {
        // The async policy gives each call its own thread instead of deferring it to get(). The
        // guard must still report success after being moved.
        calls.push_back(std::async(std::launch::async, [] {
            auto apartment = windows_print::Apartment::enter();
            auto moved = std::move(apartment);
            return moved.ok();
        }));
    }
    for (auto& call : calls)
        EXPECT_TRUE(call.get());
}

}  // namespace
