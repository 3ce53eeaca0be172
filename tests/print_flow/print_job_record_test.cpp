// The job's source and file name taken from the path it was given, and the phrases of an outcome
// that may have printed.
#include "main/commands/print_job_record.hpp"

#include <gtest/gtest.h>

namespace {

// The trial flag outranks the folder: the same spool path gives "assistant" with the flag off and
// "calibration" with it on. Doubled slashes and "/./" still count as the spool folder, while a
// subfolder, another letter case or a missing leading slash makes the job "manual". A backslash is
// an ordinary character in a Linux file name, so "odd\job-1.pdf" is one file directly in the
// spool.
TEST(JobSource, AssistantOnlyDirectlyInItsSpoolFolder) {
    const std::filesystem::path data = "/home/u/.local/share/com.corvanta.assist";
    struct Case {
        std::string file_path;
        bool trial;
        std::string expected;
    };
    const std::string spool = data.string() + "/assistant-spool";
    // clang-format off
    const Case cases[] = {
        {spool + "/job-1.pdf", false, "assistant"},
        {spool + "//job-1.pdf", false, "assistant"},
        {spool + "/./job-1.pdf", false, "assistant"},
        {"/home/u/.local/share/com.corvanta.assist\\assistant-spool\\job-1.pdf", false, "manual"},
        {spool + "/odd\\job-1.pdf", false, "assistant"},
        {spool + "/sub/job-1.pdf", false, "manual"},
        {data.string() + "/Assistant-spool/job-1.pdf", false, "manual"},
        {"home/u/.local/share/com.corvanta.assist/assistant-spool/job-1.pdf", false, "manual"},
        {"/tmp/art.pdf", false, "manual"},
        {spool + "/job-1.pdf", true, "calibration"},
    };
    // clang-format on
    for (const Case& each : cases)
        EXPECT_EQ(app::job_source(data, each.file_path, each.trial), each.expected)
            << each.file_path;
}

// A trailing slash is dropped before the last component is taken, so "/art/photo.png/" still gives
// "photo.png", while the root, an empty path and ".." give an empty name. A byte that is not valid
// UTF-8 becomes the replacement character, which keeps the result usable as text.
TEST(JobFileName, TheLastComponentAsText) {
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"/art/photo.png", "photo.png"},
        {"/art/odd\\name.pdf", "odd\\name.pdf"},
        {"/art\\photo.jpg", "art\\photo.jpg"},
        {"/art/photo.png/", "photo.png"},
        {"/art/\xff.pdf", "\xEF\xBF\xBD.pdf"},
        {"/", ""},
        {"", ""},
        {"/art/..", ""},
    };
    // clang-format on
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(app::job_file_name(path), expected) << path;
}

// A phrase counts with other text before or after it, but only in its exact letter case: the
// lower-case "submission may be incomplete" is not recognised.
TEST(UncertainOutcome, TheThreePhrasesExactly) {
    EXPECT_TRUE(app::uncertain_outcome("Submission could not be verified. Check it."));
    EXPECT_TRUE(app::uncertain_outcome("EndPage failed. Submission may be incomplete."));
    EXPECT_TRUE(app::uncertain_outcome("Check the Windows print queue before retrying."));
    EXPECT_FALSE(app::uncertain_outcome("Submission Could Not Be Verified."));
    EXPECT_FALSE(app::uncertain_outcome("submission may be incomplete"));
    EXPECT_FALSE(app::uncertain_outcome("Check the printer."));
}

}  // namespace
