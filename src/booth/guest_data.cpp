/*
 * Checks one guest's input before it is stored: the whole value against a size limit, then the
 * answers and the signature. The first broken rule ends the check and gives its message.
 */
#include "booth/guest_data.hpp"

#include <algorithm>
#include <string_view>

#include "booth/tree_rules.hpp"

namespace booth {

namespace {

constexpr std::size_t kMaxGuestDataBytes = 2'000'000;
constexpr std::size_t kMaxAnswers = 20;
constexpr std::size_t kMaxQuestionBytes = 500;
constexpr std::size_t kMaxValueBytes = 8'000;
constexpr std::string_view kSignaturePrefix = "data:image/png;base64,";

bool valid_answer(const Tree& answer) {
    return string_within(member(answer, "value"), kMaxValueBytes) &&
           string_within(member(answer, "question"), kMaxQuestionBytes);
}

bool valid_answers(const Tree& answers) {
    return answers.size() <= kMaxAnswers &&
           std::all_of(answers.begin(), answers.end(), valid_answer);
}

// An empty signature passes; any other must start as an embedded PNG. The image data after the
// prefix is not decoded here.
bool valid_signature(const std::string& signature) {
    return signature.empty() || std::string_view(signature).starts_with(kSignaturePrefix);
}

}  // namespace

Status validate_guest_data(const Tree& guest_data) {
    if (guest_data.is_null())
        return {};
    // A value that is neither null nor an object gets the same message as one that is too big.
    if (!guest_data.is_object() || json::dump_compact(guest_data).size() > kMaxGuestDataBytes)
        return fail("Guest response is too large");
    const Tree& answers = member(guest_data, "answers");
    if (answers.is_array() && !valid_answers(answers))
        return fail("Invalid guest answers");
    const Tree& signature = member(guest_data, "signature");
    if (signature.is_string() && !valid_signature(signature.get_ref<const std::string&>()))
        return fail("Invalid guest signature");
    return {};
}

}  // namespace booth
