/*
 * Holds print jobs to sheet limits by adding up what the recorded sessions have already used.
 * planned_sheets works out what a request would add; check_budget finds the limits of the
 * session's event, loads the session records and leaves the comparison to enforce_budget. No
 * totals are kept between calls, so a result is good only as long as the records do not change. A
 * record that does not parse fails the check instead of counting as nothing.
 */
#include "booth/print_budget.hpp"

#include <limits>
#include <string>
#include <system_error>

#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"

namespace booth {

namespace {

constexpr std::uint64_t kMostSheets = std::numeric_limits<std::uint64_t>::max();

// 0 is an integer and stays 0, so a product with 0 pages adds no sheets, while one without a page
// count adds one per copy.
std::uint64_t count_or_one(const Tree& value) {
    return is_integer(value) ? value.get<std::uint64_t>() : 1;
}

// The three statuses weigh the same, so a print whose outcome is still open keeps its sheets in
// the sum. "ready" or a missing status adds nothing.
bool counted(const Tree& product) {
    const Tree& status = member(product, "status");
    return status == "review" || status == "submitting" || status == "submitted";
}

// Sessions with the same root share one session budget: a record with id "b" and root "a" counts
// towards "a". A record without a root stands for itself, and one with neither text gives the
// empty text.
std::string root_of(const Tree& record) {
    for (const char* key : {"rootSessionId", "id"}) {
        const Tree& value = member(record, key);
        if (value.is_string())
            return value.get<std::string>();
    }
    return {};
}

// Sheets added to the session's sum are added to the event's sum as well, so session never exceeds
// event.
struct Usage {
    std::uint64_t event = 0;
    std::uint64_t session = 0;
};

// For example, with root "a", a submitted product of 2 pages × 3 copies under "a" and one in
// review of 1 × 4 under "b", both of the same event, give 10 for the event and 6 for the session.
Result<Usage> usage_of(const std::vector<Tree>& records, const Tree& session) {
    const Tree& event_id = member(session, "eventId");
    const std::string root = root_of(session);
    Usage usage;
    for (const Tree& record : records) {
        // Other events are skipped before their products are looked at, so only a record of this
        // event can fail for lacking a product array.
        if (member(record, "eventId") != event_id)
            continue;
        const Tree& products = member(record, "products");
        if (!products.is_array())
            return fail("Session record is invalid");
        const bool same_root = root_of(record) == root;
        for (const Tree& product : products) {
            if (!counted(product))
                continue;
            const std::uint64_t sheets = product_sheets(product);
            usage.event = saturating_sum(usage.event, sheets);
            if (same_root)
                usage.session = saturating_sum(usage.session, sheets);
        }
    }
    return usage;
}

// Shows the sheets already used, without the request: asking for 3 more at 48 of 50 reads "(48/50
// sheets)".
std::string limit_text(const char* opening, std::uint64_t used, std::uint64_t limit) {
    return std::string(opening) + " (" + std::to_string(used) + "/" + std::to_string(limit) +
           " sheets).";
}

// Taking an error code keeps a failing status call from throwing; such a failure answers false,
// the same as a missing file.
bool metadata_readable(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    return !error && std::filesystem::exists(status);
}

// The settings of the session's event, or null when no limits apply.
Result<Tree> event_settings(const std::filesystem::path& data_dir, const Tree& session) {
    const std::filesystem::path file = data_dir / "event-library.json";
    if (!metadata_readable(file))
        return Tree();
    // From here on the file is known to exist, so a failed read or parse is an error and is not
    // taken as "no limits".
    const platform::FileContent content = platform::read_whole_file(file);
    if (content.error_number != 0)
        return fail(platform::system_error_text(content.error_number));
    const Tree library = TRY(json::parse_tree(content.bytes));
    const Tree& events = member(library, "events");
    if (!events.is_array())
        return Tree();
    const Tree& event_id = member(session, "eventId");
    for (const Tree& event : events) {
        // The first event with the id decides; when its "printLimits" is off, the answer is null
        // and no later entry is tried.
        if (member(event, "id") == event_id)
            return is_on(member(member(event, "settings"), "printLimits"))
                       ? member(event, "settings")
                       : Tree();
    }
    return Tree();
}

// Folders without a "session.json" are passed over, but a sessions folder that cannot be opened, a
// missing one included, is an error.
Result<std::vector<Tree>> session_records(const std::filesystem::path& data_dir) {
    std::error_code error;
    std::filesystem::directory_iterator entries(sessions_folder(data_dir), error);
    if (error)
        return fail(platform::system_error_text(error.value()));
    std::vector<Tree> records;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::filesystem::path file = entry.path() / "session.json";
        if (!metadata_readable(file))
            continue;
        const platform::FileContent content = platform::read_whole_file(file);
        if (content.error_number != 0)
            return fail(platform::system_error_text(content.error_number));
        Result<Tree> record = json::parse_tree(content.bytes);
        // Leaving the record out would understate the usage, so one damaged record stops the
        // check, whichever event it belongs to.
        if (!record)
            return fail(
                "A session record cannot be read. Review it before printing with limits enabled.");
        records.push_back(std::move(record).take());
    }
    return records;
}

}  // namespace

// The division tests for overflow before multiplying, and a != 0 keeps it from dividing by zero.
// With a = 2, any b above half the largest count gives the largest count.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kMostSheets / a)
        return kMostSheets;
    return a * b;
}

// Subtracting a from the largest count cannot wrap, whereas a + b could wrap to a small number and
// slip under a limit.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    return b > kMostSheets - a ? kMostSheets : a + b;
}

std::uint64_t product_sheets(const Tree& product) {
    return saturating_product(count_or_one(member(product, "pages")),
                              count_or_one(member(product, "copies")));
}

// Reaching a limit exactly is allowed: with 48 used of 50, a request for 2 passes and one for 3
// fails. The event is tested first, so its text is given when both limits would be passed.
Status enforce_budget(const std::vector<Tree>& records, const Tree& session,
                      std::uint64_t requested, std::uint64_t event_limit,
                      std::uint64_t session_limit) {
    const Usage usage = TRY(usage_of(records, session));
    if (saturating_sum(requested, usage.event) > event_limit)
        return fail(limit_text("Event print limit reached", usage.event, event_limit) +
                    " Increase the limit in Printers to continue.");
    if (saturating_sum(requested, usage.session) > session_limit)
        return fail(limit_text("Session print limit reached", usage.session, session_limit));
    return {};
}

// With limits off this returns before any session record is read. With limits on, both must be
// set: a missing one is an error, not "unlimited", and a limit of 0 refuses every request of at
// least one sheet.
Status check_budget(const std::filesystem::path& data_dir, const Tree& session,
                    std::uint64_t requested) {
    const Tree settings = TRY(event_settings(data_dir, session));
    if (settings.is_null())
        return {};
    const Tree& event_limit = member(settings, "eventPrintLimit");
    if (!is_integer(event_limit))
        return fail("Set the event print limit");
    const Tree& session_limit = member(settings, "sessionPrintLimit");
    if (!is_integer(session_limit))
        return fail("Set the session print limit");
    const std::vector<Tree> records = TRY(session_records(data_dir));
    return enforce_budget(records, session, requested, event_limit.get<std::uint64_t>(),
                          session_limit.get<std::uint64_t>());
}

// A product without a status is refused too, since only the exact text "ready" passes.
Status ensure_ready(const Tree& product) {
    if (member(product, "status") != "ready")
        return fail(
            "This job has already been submitted or needs review. Check Print Center; create a "
            "new layout for an intentional reprint.");
    return {};
}

// planned_sheets relies on the equal sizes when it reads copies at the same position as indices.
Status check_print_products(const Tree& indices, const Tree& copies) {
    if (!indices.is_array() || !copies.is_array() || indices.empty() || indices.size() > 2 ||
        copies.size() != indices.size())
        return fail("Invalid print products");
    return {};
}

// Two products of 3 and 4 pages with 2 and 1 copies give 3 × 2 + 4 × 1 = 10. One product that
// fails a check refuses the whole request.
Result<std::uint64_t> planned_sheets(const Tree& session, const Tree& indices, const Tree& copies) {
    TRY(check_print_products(indices, copies));
    const Tree& products = member(session, "products");
    std::uint64_t requested = 0;
    for (std::size_t k = 0; k < indices.size(); ++k) {
        if (!integer_within(copies[k], 1, 20))
            return fail("Choose 1–20 copies");
        const Tree& index = indices[k];
        // The array test comes first because size() counts positions only for an array; the index
        // must then lie below it.
        if (!products.is_array() || !is_integer(index) ||
            index.get<std::uint64_t>() >= products.size())
            return fail("Missing print product");
        const Tree& product = products[index.get<std::size_t>()];
        TRY(ensure_ready(product));
        // Stricter than product_sheets: a missing page count fails here instead of counting as 1.
        const Tree& pages = member(product, "pages");
        if (!is_integer(pages))
            return fail("Missing page count");
        requested = saturating_sum(requested, saturating_product(copies[k].get<std::uint64_t>(),
                                                                 pages.get<std::uint64_t>()));
    }
    return requested;
}

}  // namespace booth
