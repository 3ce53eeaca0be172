/*
 * Turns a source file into a sized PDF and keeps it only if it measures correctly. prepare_source
 * validates and opens the source, hashes it, works out the target, measures the artwork and builds
 * the new bytes in memory. Only after a second, equal hash does store_verified write them. verify
 * then measures the written file and compares it with sizes computed afresh by sheet_size, the
 * same rule the converters use.
 */
#include "windows_source_sizing/prepare_source.hpp"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

#include "native/records/validate_file.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_held_source.hpp"
#include "platform/system_error.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"
#include "windows_print/apartment.hpp"
#include "windows_print/raster.hpp"
#include "windows_source_sizing/checked_pdf.hpp"
#include "windows_source_sizing/image_pdf.hpp"
#include "windows_source_sizing/inspect.hpp"
#include "windows_source_sizing/target.hpp"
#include "windows_source_sizing/vector_pdf.hpp"

namespace windows_print::source_sizing {
namespace {

constexpr std::uint64_t largest_source_bytes = std::uint64_t{512} << 20;
constexpr std::size_t longest_name = 60;
constexpr double pixel_dpi = 300;
constexpr double size_tolerance_mm = 0.05;

// Plain range tests do not depend on the locale and accept a negative char, which std::isalnum
// must not be given.
bool name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
    char resolved[PATH_MAX];
    // realpath resolves links and relative parts but fails when the path does not exist, so
    // store_verified calls this only after the write.
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return fail(platform::last_system_error_text());
    }
    return std::filesystem::path(resolved);
}

// A pixel source fills its fitted sheet with its own pixels; nothing enlarges them.
Result<std::vector<std::uint8_t>> pixel_pdf(const OpenedArtwork& source, const Target& target) {
    const native::PageInfo& page = source.document.pages.front();  // an image has its one page
    // The sheet keeps the image's proportions within the target, and the same size goes to both
    // raster and image_pdf, so the pixels and the page agree.
    const SheetSize sheet =
        TRY(sheet_size(page.width_mm, page.height_mm, target.width_mm, target.height_mm));
    const Raster pixels = TRY(raster(source.artwork, 0, sheet.width_mm, sheet.height_mm, pixel_dpi,
                                     std::numeric_limits<std::uint32_t>::max()));
    return image_pdf(pixels, sheet.width_mm, sheet.height_mm);
}

Result<std::vector<std::uint8_t>> sized_bytes(const std::filesystem::path& checked,
                                              const OpenedArtwork& source, const Target& target) {
    // A PDF is read again from its path to keep its vector content; any other source uses the
    // artwork that inspect has already opened.
    if (is_pdf(checked))
        return vector_pdf(checked, target);
    return pixel_pdf(source, target);
}

}  // namespace

std::string sized_file_name(const std::filesystem::path& source) {
    std::string name;
    for (const char c : source.stem().string()) {
        // The limit counts kept characters, not those read, so dropped ones do not use it up. "My
        // Logo (v2).png" gives "MyLogov2".
        if (name.size() == longest_name)
            break;
        if (name_character(c))
            name.push_back(c);
    }
    // A stem with no accepted character, such as one written wholly in a non-Latin script, would
    // otherwise leave the name starting with "-sized-".
    if (name.empty())
        name = "artwork";
    return name + "-sized-" + state::unique_id("source") + ".pdf";
}

Result<PreparedSource> verify(const std::filesystem::path& written,
                              const native::DocumentInfo& source_document, const Target& target) {
    native::DocumentInfo document = TRY(inspect(written)).document;
    if (document.page_count != source_document.page_count) {
        return fail("Prepared PDF page count does not match the original.");
    }
    // page_count and the pages vector are separate fields, so the equal counts above do not bound
    // the index; the shorter vector does.
    const std::size_t pages = std::min(document.pages.size(), source_document.pages.size());
    for (std::size_t index = 0; index < pages; ++index) {
        const native::PageInfo& source_page = source_document.pages[index];
        const native::PageInfo& written_page = document.pages[index];
        // The expected size comes from the source page, not from the target alone: with only a
        // target width, pages of different proportions get different heights.
        const SheetSize expected = TRY(sheet_size(source_page.width_mm, source_page.height_mm,
                                                  target.width_mm, target.height_mm));
        // The tolerance applies to each side separately: for an expected width of 210 mm, 210.04
        // passes and 210.06 fails.
        if (std::abs(written_page.width_mm - expected.width_mm) > size_tolerance_mm ||
            std::abs(written_page.height_mm - expected.height_mm) > size_tolerance_mm) {
            return fail("Prepared PDF dimensions failed verification.");
        }
    }
    return PreparedSource{written, std::move(document)};
}

Result<PreparedSource> store_verified(const std::filesystem::path& data_folder,
                                      const std::filesystem::path& source,
                                      std::span<const std::uint8_t> bytes,
                                      const native::DocumentInfo& source_document,
                                      const Target& target) {
    const std::filesystem::path path = data_folder / "sized-artwork" / sized_file_name(source);
    TRY(state::atomic_write(path, bytes));
    const std::filesystem::path written = TRY(canonical_path(path));
    auto verified = verify(written, source_document, target);
    // The file must exist to be measured, so a bad one is already on disk here. An error while
    // removing it is dropped so that the caller still gets the verification error.
    if (!verified) {
        std::error_code ignored;
        std::filesystem::remove(written, ignored);
    }
    return verified;
}

Result<PreparedSource> prepare_source(platform::Spooler& spooler,
                                      const std::filesystem::path& data_folder,
                                      const std::filesystem::path& source, std::string_view mode,
                                      std::optional<double> width_mm,
                                      const std::optional<native::HelperRequest>& preset) {
    // Declared first and therefore destroyed last, so the opened artwork and the other locals
    // below are released while the apartment still exists.
    const Apartment apartment = TRY(Apartment::enter());
    const std::filesystem::path checked = TRY(native::validate_file(source.string()));
    auto held = platform::HeldSource::open(checked);
    if (!held)
        return fail("The source must finish saving before resizing: " + held.error());
    // The size is checked before hashing, so an oversized file is refused without being read
    // through. The limit is 536,870,912 bytes, and a file of exactly that size passes.
    if (TRY(held->size()) > largest_source_bytes) {
        return fail("Artwork exceeds the safe 512 MB limit.");
    }
    const platform::Sha256Digest before = TRY(platform::sha256_of_file(held->descriptor()));
    const Target sheet = TRY(target(spooler, mode, width_mm, preset));
    const OpenedArtwork measured = TRY(inspect(checked));
    const std::vector<std::uint8_t> bytes = TRY(sized_bytes(checked, measured, sheet));
    // Both digests are read through the same held descriptor, one before measuring and converting,
    // one after. A difference means that content changed in between, and the bytes are dropped
    // before anything reaches the data folder.
    if (TRY(platform::sha256_of_file(held->descriptor())) != before) {
        return fail("The source changed while preparing its size. Choose it again.");
    }
    return store_verified(data_folder, checked, bytes, measured.document, sheet);
}

}  // namespace windows_print::source_sizing
