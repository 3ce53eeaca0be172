#pragma once
// Printing a session's product at most once: the product is claimed "submitting" in its record
// before the print and given its outcome after it, so a second print of the same artwork needs a
// reprint, which copies the whole session into a new, printable one.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

using json::Tree;

struct PrintClaim {
    std::string session_id;
    std::uint64_t index = 0;
    std::string preset_id;
    std::uint32_t copies = 1;
};

// Copies outside 1–20 are refused before anything is read.
Status check_print_copies(std::uint32_t copies);

// Checks the product, the budget and the artwork, then records the claim; answers the artwork's
// path. Any failure leaves the session file as it was.
Result<std::filesystem::path> claim_print(const std::filesystem::path& data_dir,
                                          const PrintClaim& claim);

// The print's outcome on the claimed product: "submitted" when `error` is empty, else "review"
// with the error. Answers the updated record, or null when the record no longer holds the product
// (another command changed it while the lock was free); the record is then left as it is.
Result<Tree> record_print_outcome(const std::filesystem::path& data_dir, const PrintClaim& claim,
                                  const std::optional<std::string>& error);

// A new session holding copies of every product's artwork, all "ready"; the source is unchanged.
Result<Tree> reprint_session(const std::filesystem::path& data_dir, const std::string& session_id);

}  // namespace booth
