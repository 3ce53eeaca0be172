/*
 * Checks the form of profile ids, both for the settings here and for the store's paths; whether
 * such a profile exists is not looked up.
 */
#include "color/records/color_management.hpp"

namespace color {
namespace {

constexpr const char* kChooseManagedProfile = "Choose an installed or imported ICC profile.";

}  // namespace

bool is_managed_profile_id(std::string_view id) {
    // 68 is the 4-character prefix plus 64 digits.
    if (id.size() != 68 || id.substr(0, 4) != "icc-")
        return false;
    for (char c : id.substr(4)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

Status ColorManagement::validate() const {
    // Having no profile is valid in either mode here.
    if (profile_id && !is_managed_profile_id(*profile_id))
        return fail(kChooseManagedProfile);
    return {};
}

}  // namespace color
