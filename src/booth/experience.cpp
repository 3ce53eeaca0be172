/*
 * Decides whether an event's guest-experience settings can be accepted, without changing them.
 * validate_experience runs the checks one after another and returns the first failure, so a caller
 * sees one message at a time. Numbers, capture modes, welcome layers and the sharing timeout are
 * checked when present, whereas the PIN and the agreement are checked when their switch is on.
 * Survey questions follow a rule of their own, in check_survey.
 */
#include "booth/experience.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_set>

#include "booth/tree_rules.hpp"
#include "platform/unicode_text.hpp"

namespace booth {

namespace {

struct NumericRange {
    std::string_view key;
    double low;
    double high;
};

// One row per optional number. The key doubles as the error text, so a "digitalZoom" of 5 gives
// "Invalid digitalZoom". The array's size has to grow with a new row.
constexpr std::array<NumericRange, 9> kNumericKeys{{
    {"digitalZoom", 1, 4},
    {"exposureEV", -3, 3},
    {"temperature", 2500, 10000},
    {"tint", -100, 100},
    {"softening", 0, 1},
    {"videoSpeed", 0.25, 4},
    {"animationOpacity", 0, 1},
    {"keyTolerance", 0.01, 1},
    {"keySmoothness", 0.001, 0.5},
}};

constexpr std::array<std::string_view, 4> kCaptureModes{"photo", "gif", "boomerang", "video"};
constexpr std::array<std::string_view, 5> kWelcomeLayerTypes{"title", "subtitle", "text", "start",
                                                             "image"};
constexpr std::array<std::string_view, 6> kWelcomeLayerNumbers{"x",      "y",        "width",
                                                               "height", "rotation", "fontSize"};
constexpr std::array<std::string_view, 5> kQuestionTypes{"short", "long", "email", "phone",
                                                         "choice"};

constexpr std::size_t kMaxWelcomeLayers = 20;
constexpr std::size_t kPinHashDigits = 64;
constexpr std::size_t kMinSaltBytes = 8;
constexpr std::size_t kMaxSaltBytes = 128;
constexpr std::uint64_t kMaxSharingTimeout = 600;
constexpr std::size_t kMaxAgreementBytes = 24'000;
constexpr std::size_t kMaxQuestions = 20;
constexpr std::size_t kMaxQuestionTextBytes = 500;
constexpr std::size_t kMaxChoices = 100;

// The match is exact, case included: "photo" is a capture mode and "Photo" is not. Values that are
// not strings simply fail.
template <std::size_t N>
bool one_of(const Tree& value, const std::array<std::string_view, N>& names) {
    if (!value.is_string())
        return false;
    const std::string& text = value.get_ref<const std::string&>();
    return std::find(names.begin(), names.end(), text) != names.end();
}

// Not blank and at most `limit` bytes.
bool filled_text(const Tree& value, std::size_t limit) {
    // The order matters: get_ref throws on anything but a string, so string_within has to pass
    // first.
    return string_within(value, limit) && !platform::is_blank(value.get_ref<const std::string&>());
}

Status check_numbers(const Tree& settings) {
    // A missing key is skipped, so settings need to carry only the numbers they change.
    for (const NumericRange& range : kNumericKeys) {
        if (has_member(settings, range.key) &&
            !number_within(member(settings, range.key), range.low, range.high))
            return fail("Invalid " + std::string(range.key));
    }
    return {};
}

bool valid_capture_modes(const Tree& modes) {
    // Emptiness is tested separately because all_of is true for an empty list. The upper limit
    // follows the table of modes.
    if (!modes.is_array() || modes.empty() || modes.size() > kCaptureModes.size())
        return false;
    return std::all_of(modes.begin(), modes.end(),
                       [](const Tree& mode) { return one_of(mode, kCaptureModes); });
}

// All six numbers are required for every layer type, images included, though they need only be
// finite; no range is imposed.
bool valid_welcome_layer(const Tree& layer) {
    if (!one_of(member(layer, "type"), kWelcomeLayerTypes))
        return false;
    return std::all_of(
        kWelcomeLayerNumbers.begin(), kWelcomeLayerNumbers.end(),
        [&layer](std::string_view key) { return is_finite_number(member(layer, key)); });
}

// Unlike the capture modes, an empty list is accepted here, and so are exactly 20 layers.
bool valid_welcome_layers(const Tree& layers) {
    return layers.is_array() && layers.size() <= kMaxWelcomeLayers &&
           std::all_of(layers.begin(), layers.end(), valid_welcome_layer);
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Judges the stored form, not the PIN: the hash must be 64 hex digits in either case, and the salt
// is measured as the text stands, from 8 to 128 bytes.
bool valid_pin(const Tree& settings) {
    const Tree& hash = member(settings, "pinHash");
    const Tree& salt = member(settings, "pinSalt");
    if (!hash.is_string() || !salt.is_string())
        return false;
    const std::string& digits = hash.get_ref<const std::string&>();
    const std::size_t salt_bytes = salt.get_ref<const std::string&>().size();
    return digits.size() == kPinHashDigits &&
           std::all_of(digits.begin(), digits.end(), is_hex_digit) && salt_bytes >= kMinSaltBytes &&
           salt_bytes <= kMaxSaltBytes;
}

// An empty list would satisfy all_of, so it is refused first; a choice question needs at least one
// answer to offer.
bool valid_choices(const Tree& options) {
    if (!options.is_array() || options.empty() || options.size() > kMaxChoices)
        return false;
    return std::all_of(options.begin(), options.end(), [](const Tree& option) {
        return filled_text(option, kMaxQuestionTextBytes);
    });
}

Status check_questions(const Tree& questions) {
    // Holds views, not copies; they stay valid because the IDs belong to `questions`, which does
    // not change during the loop.
    std::unordered_set<std::string_view> seen;
    for (const Tree& question : questions) {
        const Tree& id = member(question, "id");
        if (!id.is_string())
            return fail("Missing question ID");
        // insert reports false for an ID already seen: with "q1", "q2", "q1" the third question is
        // refused. Comparison is by exact text.
        const bool fresh = seen.insert(id.get_ref<const std::string&>()).second;
        const Tree& type = member(question, "type");
        if (!fresh || !filled_text(member(question, "title"), kMaxQuestionTextBytes) ||
            !one_of(type, kQuestionTypes))
            return fail("Invalid survey question");
        // "options" matters for choice questions alone; on other types it is ignored, whatever it
        // holds.
        if (type == "choice" && !valid_choices(member(question, "options")))
            return fail("Invalid survey choices");
    }
    return {};
}

// A list that is present is checked even while the survey is off, so 21 questions are refused
// either way. Without a list, the survey merely has to be off.
Status check_survey(const Tree& settings) {
    const bool survey_on = is_on(member(settings, "surveyEnabled"));
    const Tree& questions = member(settings, "surveyQuestions");
    if (!questions.is_array()) {
        if (survey_on)
            return fail("Add survey questions");
        return {};
    }
    if (questions.size() > kMaxQuestions)
        return fail("Use up to 20 questions");
    TRY(check_questions(questions));
    // An empty list passes check_questions, so this is what stops a survey that is switched on
    // with nothing to ask.
    if (survey_on && questions.empty())
        return fail("Add a survey question");
    return {};
}

}  // namespace

Status validate_experience(const Tree& settings) {
    TRY(check_numbers(settings));
    if (has_member(settings, "enabledCaptureModes") &&
        !valid_capture_modes(member(settings, "enabledCaptureModes")))
        return fail("Choose available guest capture modes");
    if (has_member(settings, "welcomeLayers") &&
        !valid_welcome_layers(member(settings, "welcomeLayers")))
        return fail("Invalid welcome screen layers");
    // While the PIN is off, a leftover hash or salt is not looked at.
    if (is_on(member(settings, "pinEnabled")) && !valid_pin(settings))
        return fail("Set a valid operator PIN");
    // Whole seconds, where 600 passes and 601 does not; a missing key is accepted.
    if (has_member(settings, "sharingTimeout") &&
        !integer_within(member(settings, "sharingTimeout"), 0, kMaxSharingTimeout))
        return fail("Sharing timeout must be 0–600 seconds");
    // Text made of nothing but white space counts as missing. The limit is in bytes, so accented
    // letters use up more of it than plain ones.
    if (is_on(member(settings, "disclaimerEnabled")) &&
        !filled_text(member(settings, "disclaimerText"), kMaxAgreementBytes))
        return fail("Enter a guest agreement");
    return check_survey(settings);
}

}  // namespace booth
