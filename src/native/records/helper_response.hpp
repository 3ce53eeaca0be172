/*
 * Gives the replies of all engine operations one common shape. engine_reply fills only the keys of
 * the operation that ran, so `ok` is the sole required key and every other member has a value for
 * "not part of this reply". Callers must therefore check the member they need before using it, as
 * require_document does with `document`.
 */
#pragma once
// What a successful print-engine operation returns, read back from its in-memory JSON tree with
// json::from_tree<HelperResponse>.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "native/records/document_info.hpp"
#include "state/preset.hpp"

namespace native {

struct NativeProfile {
    std::string name;
    std::string color_space;
    std::string device_class;
    bool usable_for_printing = false;
    // Empty for a usable profile: engine_reply::inspect_profile clears it before the reply is
    // written.
    std::optional<std::string> incompatibility_reason;
};

struct HelperResponse {
    bool ok = false;
    // A cancelled settings panel is still a success: `ok` is true, this is true and `summary` is
    // absent, so test it before using the summary.
    bool cancelled = false;
    std::optional<std::string> error;
    std::optional<state::PrintSummary> summary;
    std::optional<DocumentInfo> document;
    std::optional<std::string> output_path;
    bool submitted = false;
    std::optional<NativeProfile> profile;
    std::vector<std::string> profile_paths;
};

}  // namespace native

template <>
struct json::Record<native::NativeProfile> {
    static constexpr std::string_view name = "NativeProfile";
    static auto fields() {
        using T = native::NativeProfile;
        return std::tuple{required("name", &T::name), required("colorSpace", &T::color_space),
                          required("deviceClass", &T::device_class),
                          required("usableForPrinting", &T::usable_for_printing),
                          optional("incompatibilityReason", &T::incompatibility_reason)};
    }
};

template <>
struct json::Record<native::HelperResponse> {
    static constexpr std::string_view name = "HelperResponse";
    static auto fields() {
        using T = native::HelperResponse;
        // Defaulted keys read as false or as an empty list when missing, so a "print" reply
        // without `cancelled` or `profilePaths` is still complete.
        return std::tuple{required("ok", &T::ok),
                          defaulted("cancelled", &T::cancelled, false),
                          optional("error", &T::error),
                          optional("summary", &T::summary),
                          optional("document", &T::document),
                          optional("outputPath", &T::output_path),
                          defaulted("submitted", &T::submitted, false),
                          optional("profile", &T::profile),
                          defaulted("profilePaths", &T::profile_paths)};
    }
};
