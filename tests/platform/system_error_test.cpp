/*
 * Checks that an errno value yields the system's message followed by its number in parentheses.
 */
#include "platform/system_error.hpp"

#include <gtest/gtest.h>
#include <cerrno>

TEST(SystemErrorText, NamesTheMessageAndTheCode) {
    EXPECT_EQ(platform::system_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(platform::system_error_text(EACCES), "Permission denied (os error 13)");
}
