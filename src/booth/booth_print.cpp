/*
 * Carries a product's status through its session record on disk. A print takes two calls with the
 * same claim: claim_print writes "submitting" and hands back the artwork's path, and
 * record_print_outcome later reads the record again and writes the result. Both find the product
 * by its index. A reprint starts from the stored record, gives each product a fresh copy of its
 * artwork in a new folder, and saves the record under a new ID as its last step.
 */
#include "booth/booth_print.hpp"

#include <cctype>
#include <system_error>

#include "booth/capture_store.hpp"
#include "booth/print_budget.hpp"
#include "booth/record_files.hpp"
#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_folders.hpp"
#include "platform/system_error.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"

namespace booth {

namespace {

Status write_record(const std::filesystem::path& file, const Tree& record) {
    return state::atomic_write(file, json::dump_compact(record));
}

// The pointer leads into `record`, so it holds only while that tree lives and its "products" array
// is not resized. With three products, index 2 gives the last one and index 3 gives null. The
// element may still be something other than an object, which callers test before using its fields.
Tree* product_at(Tree& record, std::uint64_t index) {
    if (!record.is_object())
        return nullptr;
    const auto products = record.find("products");
    if (products == record.end() || !products->is_array() || index >= products->size())
        return nullptr;
    return &(*products)[static_cast<std::size_t>(index)];
}

// The artwork resolved, a regular file inside the booth's session storage.
Result<std::filesystem::path> stored_artwork(const std::filesystem::path& booth_root,
                                             const std::string& path) {
    const std::filesystem::path file = TRY(canonical_path(path));
    std::error_code error;
    // An error while reading the file's type counts as "not a regular file", so it ends in the
    // same refusal.
    if (!path_below(file, booth_root) || !std::filesystem::is_regular_file(file, error))
        return fail("Artwork is outside session storage");
    return file;
}

// Copies keep their extension, so a PNG stays one; PDFs, and files without one, end in ".pdf".
std::string copy_name(std::size_t number, const std::filesystem::path& source) {
    std::string extension = source.extension().string();
    std::string lowered = extension;
    // The lowered text serves the comparison alone: as number 2, "a.PNG" becomes "2.PNG" and
    // "a.PDF" becomes "2.pdf". The cast matters because tolower is undefined for negative char
    // values.
    for (char& letter : lowered)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (extension.empty() || lowered == ".pdf")
        extension = ".pdf";
    return std::to_string(number) + extension;
}

Status copy_artwork(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return fail(platform::system_error_text(error.value()));
    return {};
}

// Points one product of the new record at its own copy of the artwork. The source is resolved and
// copied first, so "filePath" changes only once the copy exists.
Status renew_product(Tree& product, const std::filesystem::path& booth_root,
                     const std::filesystem::path& folder, std::size_t number) {
    const Tree& path = member(product, "filePath");
    if (!path.is_string())
        return fail("Missing artwork");
    const std::filesystem::path source = TRY(stored_artwork(booth_root, path.get<std::string>()));
    const std::filesystem::path copy = folder / copy_name(number, source);
    TRY(copy_artwork(source, copy));
    product["filePath"] = copy.string();
    product["status"] = "ready";
    // Traces of the earlier print are dropped here; "copies" may stay, as claim_print overwrites
    // it.
    product.erase("error");
    product.erase("presetId");
    return {};
}

}  // namespace

Status check_print_copies(std::uint32_t copies) {
    if (copies < 1 || copies > 20)
        return fail("Choose 1–20 copies");
    return {};
}

Result<std::filesystem::path> claim_print(const std::filesystem::path& data_dir,
                                          const PrintClaim& claim) {
    const std::filesystem::path file = TRY(session_file(data_dir, claim.session_id));
    Tree record = TRY(read_record(file));
    Tree* product = product_at(record, claim.index);
    if (product == nullptr || !product->is_object() || !is_integer(member(*product, "pages")))
        return fail("Unknown print product");
    const std::uint64_t pages = member(*product, "pages").get<std::uint64_t>();
    // The budget is asked for sheets, not copies: 3 pages in 4 copies ask for 12. Up to the write
    // below, changes exist in memory alone, which is how a refusal leaves the file untouched.
    TRY(check_budget(data_dir, record, saturating_product(pages, claim.copies)));
    TRY(ensure_ready(*product));
    const Tree& path = member(*product, "filePath");
    if (!path.is_string())
        return fail("Missing artwork");
    // The root must be canonical too, because stored_artwork compares it with a resolved path
    // component by component.
    const std::filesystem::path booth_root = TRY(canonical_path(sessions_folder(data_dir)));
    const std::filesystem::path artwork = TRY(stored_artwork(booth_root, path.get<std::string>()));
    (*product)["status"] = "submitting";
    (*product)["presetId"] = claim.preset_id;
    (*product)["copies"] = claim.copies;
    // The claim is on disk before the caller gets the path, so a failed write means there is
    // nothing to print from.
    TRY(write_record(file, record));
    return artwork;
}

Result<Tree> record_print_outcome(const std::filesystem::path& data_dir, const PrintClaim& claim,
                                  const std::optional<std::string>& error) {
    const std::filesystem::path file = TRY(session_file(data_dir, claim.session_id));
    Tree record = TRY(read_record(file));
    Tree* product = product_at(record, claim.index);
    // A vanished product is answered with a null tree and not an error, so callers must tell the
    // two apart.
    if (product == nullptr || !product->is_object())
        return Tree();
    (*product)["status"] = error ? "review" : "submitted";
    if (error)
        (*product)["error"] = *error;
    TRY(write_record(file, record));
    return record;
}

Result<Tree> reprint_session(const std::filesystem::path& data_dir, const std::string& session_id) {
    Tree record = TRY(read_record(TRY(session_file(data_dir, session_id))));
    // Used just as a test: it rules out a missing, empty or non-array "products", so the loop
    // below walks an existing array.
    Tree* first = product_at(record, 0);
    if (first == nullptr)
        return fail("This session has no printable artwork");
    const std::string new_id = state::unique_id("booth");
    const std::filesystem::path new_file = TRY(session_file(data_dir, new_id));
    // The folder has to exist before the first artwork is copied into it.
    TRY(platform::create_folders(new_file.parent_path()));
    const std::filesystem::path booth_root = TRY(canonical_path(sessions_folder(data_dir)));
    // Numbering starts at 1 and follows the products' order, which keeps copies apart even when
    // their sources share a file name.
    std::size_t number = 1;
    for (Tree& product : record["products"]) {
        if (!product.is_object())
            return fail("Missing artwork");
        TRY(renew_product(product, booth_root, new_file.parent_path(), number++));
    }
    // The root survives a chain of reprints: if B reprints A and C reprints B, C has
    // "rootSessionId" A and "reprintOf" B. A record without a root takes the session being
    // reprinted.
    if (!member(record, "rootSessionId").is_string())
        record["rootSessionId"] = session_id;
    record["id"] = new_id;
    record["reprintOf"] = session_id;
    record["createdAt"] = state::now_ms();
    // Written after every copy has succeeded, so a failure on the way leaves no session file that
    // names missing artwork.
    TRY(write_record(new_file, record));
    return record;
}

}  // namespace booth
