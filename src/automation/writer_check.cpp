/*
 * A definite answer from the lease wins; the folder watch is asked only when the lease cannot
 * tell.
 */
#include "automation/writer_check.hpp"

namespace automation {

platform::WriterAnswer WriterCheck::writer_of(int fd, const std::filesystem::path& path) const {
    const platform::WriterAnswer leased = lease_(fd);
    if (leased != platform::WriterAnswer::cannot_tell || watch_ == nullptr)
        return leased;
    return watch_->writer_of(path);
}

}  // namespace automation
