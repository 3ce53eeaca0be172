/*
 * Refuses a copy count outside an inclusive range: 0 and 100 fail, while 1, 99 and an absent count
 * pass.
 */
#include "main/commands/manual_copies.hpp"

namespace app {
namespace {

// The refusal text spells out both limits, so it has to change together with these constants.
constexpr std::uint32_t fewest_copies = 1;
constexpr std::uint32_t most_copies = 99;

}  // namespace

Status validate_manual_copies(std::optional<std::uint32_t> copies) {
    if (copies && (*copies < fewest_copies || *copies > most_copies))
        return fail("Choose between 1 and 99 copies.");
    return {};
}

}  // namespace app
