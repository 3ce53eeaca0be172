#pragma once
// The event's and the session's print budget, worked out afresh from the event library and every
// session record at each check. A product counts from the moment its print starts, whatever the
// print's outcome; sums saturate instead of wrapping.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

using json::Tree;

// a × b, held at the largest count instead of wrapping.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b);
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b);

// pages × copies, each counting 1 when it is no non-negative integer.
std::uint64_t product_sheets(const Tree& product);

// Fails when the request would take the event's or the session's usage past its limit.
Status enforce_budget(const std::vector<Tree>& records, const Tree& session,
                      std::uint64_t requested, std::uint64_t event_limit,
                      std::uint64_t session_limit);

// The same with the limits of the session's event and the records of the data folder; takes no
// lock (its callers hold the back-end lock).
Status check_budget(const std::filesystem::path& data_dir, const Tree& session,
                    std::uint64_t requested);

// Only a product that was never printed may be printed.
Status ensure_ready(const Tree& product);

// One or two positions, each with its copy count.
Status check_print_products(const Tree& indices, const Tree& copies);

// The sheets that printing the given products with the given copies would add, after each passes
// the copy range and the readiness rule.
Result<std::uint64_t> planned_sheets(const Tree& session, const Tree& indices, const Tree& copies);

}  // namespace booth
