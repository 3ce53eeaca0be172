/*
 * Decides whether an event library keeps the rules, stopping at the first one broken.
 * validate_library works from the outside in: file limits and version, the two lists, identities,
 * template pages, template layers, and last the events that refer to templates. The order matters,
 * because later steps read members without testing the types that earlier steps have proved. The
 * sets and the map hold string views into the library, so it must not change while a check runs.
 */
#include "booth/library.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "booth/experience.hpp"
#include "booth/tree_rules.hpp"
#include "json/value.hpp"
#include "platform/unicode_text.hpp"

namespace booth {

namespace {

constexpr std::size_t kMaxEvents = 500;
constexpr std::size_t kMaxTemplates = 200;
constexpr std::size_t kMaxIdBytes = 100;
constexpr std::size_t kMaxNameCharacters = 120;
constexpr double kMinPageSize = 10;
constexpr double kMaxPageSize = 500;
constexpr std::size_t kMaxSlots = 8;
// Photo numbers count from 0, so 3 is the fourth photo, in line with the largest photoCount of 4
// in check_event_settings.
constexpr std::uint64_t kLastPhotoIndex = 3;
constexpr std::size_t kMaxLayers = 40;
constexpr double kMaxRotation = 360;
// Edges may overshoot the page by this much, for rounding in the editor.
constexpr double kEdgeTolerance = 0.001;

constexpr std::array<std::string_view, 5> kLayerTypes{"text", "photo", "image", "survey",
                                                      "signature"};

struct Page {
    double width;
    double height;
};

// Only ASCII letters, digits and hyphens pass, so the byte limit is also a limit of 100
// characters.
bool valid_identifier(const std::string& id) {
    if (id.empty() || id.size() > kMaxIdBytes)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-';
    });
}

bool valid_name(const std::string& name) {
    return !platform::is_blank(name) && platform::count_characters(name) <= kMaxNameCharacters;
}

Status check_identity(const Tree& entry, std::unordered_set<std::string_view>& seen_ids) {
    const Tree& id = member(entry, "id");
    if (!id.is_string())
        return fail("Missing ID");
    const std::string& text = id.get_ref<const std::string&>();
    // The insert both looks up and records the id: its second value is false when the id was seen
    // before.
    if (!valid_identifier(text) || !seen_ids.insert(text).second)
        return fail("Invalid or duplicate library ID");
    const Tree& name = member(entry, "name");
    if (!name.is_string())
        return fail("Missing name");
    if (!valid_name(name.get_ref<const std::string&>()))
        return fail("Names must contain 1–120 characters");
    return {};
}

// One set covers both lists, so an event and a template may not share an id. If both are called
// "party", the template is the one that fails, as events go first.
Status check_identities(const Tree& events, const Tree& templates) {
    std::unordered_set<std::string_view> seen_ids;
    seen_ids.reserve(events.size() + templates.size());
    for (const Tree* list : {&events, &templates}) {
        for (const Tree& entry : *list)
            TRY(check_identity(entry, seen_ids));
    }
    return {};
}

// The near edges must be at 0 or more exactly, while the far edges get the tolerance. On a page
// 100 wide, x 60 with width 40.0005 ends at 100.0005 and passes; width 40.002 ends at 100.002 and
// fails. A NaN makes its comparison false, so it fails too.
bool within_page(double x, double y, double width, double height, Page page) {
    return x >= 0 && y >= 0 && width > 0 && height > 0 &&
           x + width <= page.width + kEdgeTolerance && y + height <= page.height + kEdgeTolerance;
}

Status check_box(const Tree& box, Page page) {
    const Tree& x = member(box, "x");
    const Tree& y = member(box, "y");
    const Tree& width = member(box, "width");
    const Tree& height = member(box, "height");
    if (!x.is_number() || !y.is_number() || !width.is_number() || !height.is_number())
        return fail("Invalid box");
    if (!within_page(x.get<double>(), y.get<double>(), width.get<double>(), height.get<double>(),
                     page))
        return fail("Template boxes must fit inside the page");
    return {};
}

Result<Page> check_page(const Tree& page_template) {
    const Tree& width = member(page_template, "width");
    if (!width.is_number())
        return fail("Missing template width");
    const Tree& height = member(page_template, "height");
    if (!height.is_number())
        return fail("Missing template height");
    const Page page{width.get<double>(), height.get<double>()};
    // Written as the negation of a good size, so that a NaN, for which these comparisons are
    // false, is refused. The limits 10 and 500 themselves pass.
    if (!(page.width >= kMinPageSize && page.width <= kMaxPageSize && page.height >= kMinPageSize &&
          page.height <= kMaxPageSize))
        return fail("Invalid template dimensions");
    return page;
}

// Must pass before check_template_layers and template_kinds run: they rely on width and height
// being numbers and on kind being a known string.
Status check_template_page(const Tree& page_template) {
    const Page page = TRY(check_page(page_template));
    const Tree& slots = member(page_template, "slots");
    if (!slots.is_array())
        return fail("Missing photo slots");
    if (slots.empty() || slots.size() > kMaxSlots)
        return fail("Use 1–8 photo slots");
    for (const Tree& slot : slots)
        TRY(check_box(slot, page));
    // The text box is held to the same rule as a photo slot, so a template needs four numbers here
    // as well.
    TRY(check_box(member(page_template, "textRect"), page));
    // Slots may share a photo: up to eight of them draw on the four numbers 0 to 3.
    for (const Tree& slot : slots) {
        if (!integer_within(member(slot, "photoIndex"), 0, kLastPhotoIndex))
            return fail("Invalid photo number");
    }
    const Tree& kind = member(page_template, "kind");
    if (kind != "booth" && kind != "magnet")
        return fail("Invalid template product");
    return {};
}

// Layer ids need to be unique within one template only, as each template starts with a fresh set.
// They are not held to the alphabet of valid_identifier.
Status check_layer(const Tree& layer, Page page, std::unordered_set<std::string_view>& seen_ids) {
    const Tree& id = member(layer, "id");
    if (!id.is_string())
        return fail("Missing layer ID");
    if (!seen_ids.insert(id.get_ref<const std::string&>()).second)
        return fail("Invalid template layer");
    const Tree& type = member(layer, "type");
    if (!type.is_string() || std::find(kLayerTypes.begin(), kLayerTypes.end(),
                                       type.get_ref<const std::string&>()) == kLayerTypes.end())
        return fail("Invalid template layer");
    const Tree& x = member(layer, "x");
    const Tree& y = member(layer, "y");
    if (!x.is_number() || !y.is_number())
        return fail("Invalid layer position");
    const Tree& width = member(layer, "width");
    const Tree& height = member(layer, "height");
    if (!width.is_number() || !height.is_number())
        return fail("Invalid layer size");
    const Tree& rotation = member(layer, "rotation");
    if (!rotation.is_number())
        return fail("Invalid layer rotation");
    const std::array<const Tree*, 5> values{&x, &y, &width, &height, &rotation};
    const bool finite = std::all_of(values.begin(), values.end(),
                                    [](const Tree* value) { return is_finite_number(*value); });
    // The finite test is what stops a NaN rotation, because fabs(NaN) > 360 is false. The fit is
    // judged on the box before rotation, and both -360 and 360 are accepted.
    if (!finite ||
        !within_page(x.get<double>(), y.get<double>(), width.get<double>(), height.get<double>(),
                     page) ||
        std::fabs(rotation.get<double>()) > kMaxRotation)
        return fail("Template layer is outside the canvas");
    return {};
}

// Layers are optional, but when the member is there it must be an array.
Status check_template_layers(const Tree& page_template) {
    if (!has_member(page_template, "layers"))
        return {};
    const Tree& layers = member(page_template, "layers");
    if (!layers.is_array())
        return fail("Invalid template layers");
    if (layers.size() > kMaxLayers)
        return fail("Use up to 40 template layers");
    // Read without a type test, since validate_library has put all templates through
    // check_template_page by now.
    const Page page{member(page_template, "width").get<double>(),
                    member(page_template, "height").get<double>()};
    std::unordered_set<std::string_view> seen_ids;
    for (const Tree& layer : layers)
        TRY(check_layer(layer, page, seen_ids));
    return {};
}

// Template ids by kind, for the events' references.
using TemplateKinds = std::unordered_map<std::string_view, std::string_view>;

// Reads ids and kinds as strings without a test, which check_identities and check_template_page
// have made possible. As ids are unique by then, emplace drops no template.
TemplateKinds template_kinds(const Tree& templates) {
    TemplateKinds kinds;
    kinds.reserve(templates.size());
    for (const Tree& page_template : templates) {
        const Tree& kind = member(page_template, "kind");
        kinds.emplace(member(page_template, "id").get_ref<const std::string&>(),
                      kind.get_ref<const std::string&>());
    }
    return kinds;
}

// A template of the wrong kind counts as missing: a boothTemplateId that names a magnet template
// fails like an unknown id.
bool names_template(const Tree& reference, std::string_view kind, const TemplateKinds& kinds) {
    if (!reference.is_string())
        return false;
    const auto found = kinds.find(reference.get_ref<const std::string&>());
    return found != kinds.end() && found->second == kind;
}

Status check_event_settings(const Tree& event, const TemplateKinds& kinds) {
    const Tree& settings = member(event, "settings");
    // Null settings pass this call, so the object test after it is what rejects an event without
    // settings.
    TRY(validate_experience(settings));
    if (!settings.is_object())
        return fail("Missing event settings");
    if (!integer_within(member(settings, "photoCount"), 1, 4) ||
        !integer_within(member(settings, "countdown"), 1, 30))
        return fail("Invalid capture settings");
    if (!names_template(member(settings, "boothTemplateId"), "booth", kinds) ||
        !names_template(member(settings, "magnetTemplateId"), "magnet", kinds))
        return fail("An event references a missing template");
    return {};
}

bool selected_event_exists(const Tree& library, const Tree& events) {
    const Tree& selected = member(library, "selectedEventId");
    if (!selected.is_string())
        return false;
    return std::any_of(events.begin(), events.end(),
                       [&selected](const Tree& event) { return member(event, "id") == selected; });
}

// Deeper than the reader goes, the stored file could never be read back.
bool fits_the_file(const Tree& library) {
    // Depth is tested first, so a tree that is too deep is not serialised just to measure it.
    return !nested_deeper_than(library, json::kMaxDepth) &&
           json::dump_compact(library).size() <= kMaxLibraryBytes;
}

}  // namespace

Status validate_library(const Tree& library) {
    if (!fits_the_file(library) || !integer_within(member(library, "version"), 1, 1))
        return fail("Unsupported event library");
    const Tree& events = member(library, "events");
    if (!events.is_array())
        return fail("Missing events");
    const Tree& templates = member(library, "templates");
    if (!templates.is_array())
        return fail("Missing templates");
    // At least one event and one template are required, and the upper limits bound the work of the
    // loops below.
    if (events.empty() || events.size() > kMaxEvents || templates.empty() ||
        templates.size() > kMaxTemplates)
        return fail("Event library limit exceeded");
    // Has to come before template_kinds, which needs ids that are strings and differ from each
    // other.
    TRY(check_identities(events, templates));
    if (!selected_event_exists(library, events))
        return fail("Selected event is missing");
    for (const Tree& page_template : templates)
        TRY(check_template_page(page_template));
    // A second pass over the list, so a bad page in any template is reported before a bad layer in
    // another.
    for (const Tree& page_template : templates)
        TRY(check_template_layers(page_template));
    const TemplateKinds kinds = template_kinds(templates);
    for (const Tree& event : events)
        TRY(check_event_settings(event, kinds));
    return {};
}

}  // namespace booth
