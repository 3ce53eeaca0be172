// The read lease's answer on real files: the user's own file with and without a writer, and a file
// of another user, whose lease the kernel refuses to a process without CAP_LEASE.
#include "platform/file_lease.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_descriptor.hpp"
#include "support/other_user.hpp"
#include "support/plain_writer.hpp"
#include "support/temp_folder.hpp"

namespace platform {
namespace {

// Linux grants a read lease only on a descriptor opened for reading alone.
UniqueFd open_for_reading(const std::filesystem::path& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

TEST(LeaseWriterAnswer, AnOwnFileIsHeldOnlyWhileSomeProcessHasItOpenForWriting) {
    // By default the kernel tells a lease holder of a conflicting open with SIGIO, which ends a
    // process that does not handle it.
    ignore_lease_signals();
    testing_support::TempFolder folder;
    testing_support::write_file(folder / "art.pdf", "%PDF-1.7\n");
    const UniqueFd reader = open_for_reading(folder / "art.pdf");
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(lease_writer_answer(reader.get()), WriterAnswer::none);
    {
        const testing_support::PlainWriter writer(folder / "art.pdf");
        // The same descriptor is asked three times and the answer follows the writer's coming and
        // going, so none is remembered.
        EXPECT_EQ(lease_writer_answer(reader.get()), WriterAnswer::held);
    }
    EXPECT_EQ(lease_writer_answer(reader.get()), WriterAnswer::none);
}

TEST(LeaseWriterAnswer, AFileOfAnotherUserCannotTellWithoutTheLeaseCapability) {
    const std::optional<uid_t> other = testing_support::throwaway_user();
    ASSERT_TRUE(other) << "giving a file to another user needs root";
    // Root holds this capability and would get the lease in spite of the foreign owner.
    ASSERT_EQ(testing_support::drop_lease_capability(), "");
    testing_support::TempFolder folder;
    testing_support::write_file(folder / "art.pdf", "%PDF-1.7\n");
    ASSERT_EQ(::chown((folder / "art.pdf").c_str(), *other, *other), 0);
    const UniqueFd reader = open_for_reading(folder / "art.pdf");
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(lease_writer_answer(reader.get()), WriterAnswer::cannot_tell);
    const testing_support::PlainWriter writer(folder / "art.pdf");
    // The answer is the same with a writer as without, so cannot_tell must not be taken for none.
    EXPECT_EQ(lease_writer_answer(reader.get()), WriterAnswer::cannot_tell);
}

}  // namespace
}  // namespace platform
