/*
 * Reads each session record into memory, adjusts it for display, sorts the records and returns
 * them as one array. The adjustments are made on these copies and never written back, so a status
 * shown here can differ from the one on disk.
 */
#include "booth/session_listing.hpp"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_read.hpp"

namespace booth {

namespace {

// Product names that earlier versions stored in Russian are shown in English; a print left
// "submitting" by an interrupted run needs review.
void normalise_product(Tree& product) {
    if (!product.is_object())
        return;
    if (const auto label = product.find("label"); label != product.end()) {
        if (*label == "Фотобудка")
            *label = "Photo booth";
        else if (*label == "Магниты")
            *label = "Magnets";
    }
    if (const auto status = product.find("status");
        status != product.end() && *status == "submitting")
        *status = "review";
}

// A share stored as "pending" is shown as "review"; ack_share accepts both, so the file need not
// be updated first.
void normalise_share(Tree& share) {
    if (!share.is_object())
        return;
    if (const auto status = share.find("status"); status != share.end() && *status == "pending")
        *status = "review";
}

void normalise(Tree& record) {
    Tree& products = record["products"];
    if (products.is_array()) {
        for (Tree& product : products)
            normalise_product(product);
    }
    Tree& shares = record["shares"];
    if (shares.is_array()) {
        for (Tree& share : shares)
            normalise_share(share);
    }
}

// A missing file, broken JSON and a record that is no object all give nothing, so one damaged
// session does not fail the listing.
std::optional<Tree> read_record(const std::filesystem::path& folder) {
    const platform::FileContent content = platform::read_whole_file(folder / "session.json");
    if (content.error_number != 0)
        return std::nullopt;
    Result<Tree> record = json::parse_tree(content.bytes);
    if (!record || !record->is_object())
        return std::nullopt;
    return std::move(record).take();
}

// Newest id first; records without a string id last, in listing order.
bool lists_before(const Tree& a, const Tree& b) {
    // Two records without string ids compare equal, as the sort requires. Ids are compared as
    // text, so "booth-9" comes before "booth-10".
    const Tree& a_id = member(a, "id");
    const Tree& b_id = member(b, "id");
    if (!b_id.is_string())
        return a_id.is_string();
    if (!a_id.is_string())
        return false;
    return a_id.get_ref<const std::string&>() > b_id.get_ref<const std::string&>();
}

}  // namespace

Tree list_sessions(const std::filesystem::path& data_dir) {
    std::vector<Tree> records;
    std::error_code failed;
    std::filesystem::directory_iterator entry(sessions_folder(data_dir), failed);
    for (; !failed && entry != std::filesystem::directory_iterator(); entry.increment(failed)) {
        std::optional<Tree> record = read_record(entry->path());
        if (!record)
            continue;
        normalise(*record);
        records.push_back(std::move(*record));
    }
    // The stable sort is what keeps records with equal or absent ids in listing order.
    std::stable_sort(records.begin(), records.end(), lists_before);
    Tree listing = Tree::array();
    for (Tree& record : records)
        listing.push_back(std::move(record));
    return listing;
}

}  // namespace booth
