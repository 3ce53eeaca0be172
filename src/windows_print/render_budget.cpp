/*
 * Walks each page of a PDF without rendering it and fails as soon as a limit on decoded bytes,
 * visited values, nesting or image size is passed. For every page a fresh PageReading takes the
 * content streams first and then the XObjects of the page's resources, going down into forms
 * recursively. Both walks draw on the same counters, so the limits hold for the page as a whole.
 * Load errors, decoding errors and exceptions come back as a failed Status.
 */
#include "windows_print/render_budget.hpp"

#include <cstdint>
#include <exception>
#include <set>
#include <string>

#include "platform/qpdf_object_model.hpp"

namespace windows_print {
namespace {

using platform::PdfObject;
using platform::PdfType;

constexpr std::size_t page_content_limit = std::size_t{512} << 20;
constexpr int deepest_nesting = 128;
constexpr int most_ancestors = 128;
// 1,048,576 values per page. This bounds wide structures, such as a long array of tiny entries,
// which neither the depth nor the byte limit would stop soon.
constexpr std::size_t most_visited_values = std::size_t{1} << 20;

constexpr std::string_view over_limit_text =
    "PDF page content could not be decoded: the decoded content exceeds the safe limit";

// One page's reading: decoded bytes and values seen so far, and the forms already counted.
class PageReading {
  public:
    // Contents may be one stream or an array of them, and arrays may nest. Each value costs one
    // visit, arrays included, so an array that contains itself ends at the depth limit.
    Status contents(const PdfObject& value, int depth) {
        TRY(visit(depth));
        if (value.type() == PdfType::array) {
            for (std::size_t index = 0; index < value.size(); ++index)
                TRY(contents(value.item(index), depth + 1));
            return {};
        }
        if (value.type() == PdfType::stream)
            return decode(value);
        return {};  // the renderer skips what is not a stream
    }

    // Resources that are missing or not a dictionary count as nothing to draw, not as an error.
    // The same holds for the XObject entry.
    Status resources(const std::optional<PdfObject>& found, int depth) {
        if (!found || found->type() != PdfType::dictionary)
            return {};
        const auto drawn = found->get("XObject");
        if (!drawn || drawn->type() != PdfType::dictionary)
            return {};
        for (const std::string& name : drawn->keys()) {
            if (const auto object = drawn->get(name))
                TRY(xobject(*object, depth));
        }
        return {};
    }

  private:
    Status visit(int depth) {
        // Depths 0 to 128 pass and 129 fails. The zero test must come before the decrement, which
        // would otherwise wrap the unsigned counter.
        if (depth > deepest_nesting || visits_left_ == 0)
            return fail(std::string(over_limit_text));
        --visits_left_;
        return {};
    }

    Status decode(const PdfObject& stream) {
        // Emptied first so that its size afterwards is that of this stream alone. The string is a
        // member so that its memory can be reused from stream to stream.
        scratch_.clear();
        // Each stream may use what the earlier ones left: after 500 MiB the next gets 12 MiB.
        // decoded_ must never pass the limit, or this unsigned subtraction would wrap to a huge
        // allowance.
        const auto read = stream.append_decoded_data(scratch_, page_content_limit - decoded_);
        if (!read)
            return fail("PDF page content could not be decoded: " + read.error());
        if (*read == platform::PdfStreamRead::over_limit)
            return fail(std::string(over_limit_text));
        decoded_ += scratch_.size();
        return {};
    }

    // Charged as a visit before the type is known, so entries that turn out to be of no interest
    // still use up the budget.
    Status xobject(const PdfObject& object, int depth) {
        TRY(visit(depth));
        if (object.type() != PdfType::stream)
            return {};
        const auto subtype = object.get("Subtype");
        if (!subtype || subtype->type() != PdfType::name)
            return {};
        if (subtype->name() == "Image")
            return image(object);
        // A form drawn many times costs its decoding once here.
        if (subtype->name() != "Form" ||
            (object.is_reference() && !forms_.insert(object.id()).second))
            return {};
        // The form's id was recorded above, before its resources are read, so a form that draws
        // itself by reference is skipped the second time. A form without a reference is not
        // recorded and is bounded by depth and visits.
        TRY(decode(object));
        return resources(object.get("Resources"), depth + 1);
    }

    // Reads just the declared size and decodes nothing. An image whose size is missing, not an
    // integer or not positive passes here.
    static Status image(const PdfObject& object) {
        const auto width = object.get("Width");
        const auto height = object.get("Height");
        if (!width || !height || width->type() != PdfType::integer ||
            height->type() != PdfType::integer) {
            return {};
        }
        if (width->integer() <= 0 || height->integer() <= 0)
            return {};
        const auto w = static_cast<std::uint64_t>(width->integer());
        const auto h = static_cast<std::uint64_t>(height->integer());
        // Dividing avoids the overflow that w * h could cause. With a limit of 100,000,000, a
        // width of 20,000 allows heights up to 5,000. The values above were checked to be
        // positive, so w is never zero here.
        if (w > max_source_pixels || h > max_source_pixels / w)
            return fail(std::string(over_limit_text));
        return {};
    }

    std::string scratch_;
    std::size_t decoded_ = 0;
    std::size_t visits_left_ = most_visited_values;
    // Ids of the forms already decoded for this page.
    std::set<platform::PdfObjectId> forms_;
};

// The page's own Resources or the nearest ancestor's, as the renderer finds them.
std::optional<PdfObject> page_resources(const PdfObject& page) {
    PdfObject node = page;
    // The bound ends the walk when Parent links form a loop.
    for (int examined = 0; examined < most_ancestors; ++examined) {
        if (node.type() != PdfType::dictionary)
            return std::nullopt;
        // The nearest entry wins whatever its type. One that is not a dictionary still hides those
        // of the ancestors, and resources() then ignores it.
        if (auto found = node.get("Resources"))
            return found;
        const auto parent = node.get("Parent");
        if (!parent)
            return std::nullopt;
        node = *parent;
    }
    return std::nullopt;
}

Status read_every_page(const std::filesystem::path& path) {
    auto loaded = platform::PdfObjectModel::load(path);
    if (!loaded)
        return fail("PDF page content could not be decoded: " + loaded.error());
    auto pages = loaded->pages();
    if (!pages)
        return fail("PDF page content could not be decoded: " + pages.error());
    for (const PdfObject& page : *pages) {
        if (page.type() != PdfType::dictionary)
            continue;
        // Created inside the loop so that byte count, visits and known forms start anew. A form
        // shared by two pages is decoded for both.
        PageReading reading;
        if (const auto contents = page.get("Contents"))
            TRY(reading.contents(*contents, 0));
        TRY(reading.resources(page_resources(page), 0));
    }
    return {};
}

}  // namespace

Status check_render_budget(const Artwork& artwork, const std::filesystem::path& path) {
    if (!std::holds_alternative<Artwork::Pdf>(artwork.form))
        return {};
    // The object model resolves damaged objects lazily, and may throw while it does.
    try {
        // Failures arrive in two ways, as a returned Status and as an exception. The handler gives
        // the second the same opening words as the decoding errors.
        return read_every_page(path);
    } catch (const std::exception& error) {
        return fail(std::string("PDF page content could not be decoded: ") + error.what());
    }
}

}  // namespace windows_print
