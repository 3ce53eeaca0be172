/*
 * Walks the marker segments at the start of a JPEG and gathers pixel density, orientation and the
 * presence of an ICC profile. `jpeg` runs the walk, `read_segment` hands payloads to the JFIF,
 * EXIF or ICC reader, and one `Walk` collects what they find. ICC chunks are judged only after the
 * walk, because the profile is complete only then. Malformed EXIF or ICC data fails the whole
 * call, while an unusable JFIF header is passed over.
 */
#include "windows_print/image_metadata.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/big_endian.hpp"

namespace windows_print::image_metadata {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::string_view truncated_exif = "Truncated EXIF metadata.";
constexpr std::string_view invalid_exif = "Invalid JPEG EXIF metadata.";
constexpr std::string_view invalid_icc_segments = "Invalid JPEG ICC segments.";
constexpr std::string_view invalid_icc_profile = "Invalid embedded JPEG ICC profile.";

// Turns dots per centimetre into dots per inch: 118 per centimetre become 299.72 per inch.
constexpr double centimetres_per_inch = 2.54;

bool starts_with(Bytes bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Subtracts instead of adding, so a huge index or length cannot wrap around. With size 10 and
// index 8, length 2 fits and 3 does not; index 10 fits only length 0.
bool fits(std::size_t size, std::uint64_t index, std::uint64_t length) {
    return index <= size && length <= size - index;
}

// ---- JFIF -------------------------------------------------------------------------------------

constexpr std::string_view jfif_identifier{"JFIF\0", 5};

void read_jfif(Bytes payload, std::optional<std::pair<double, double>>& density) {
    // Twelve bytes reach the end of both density values, so the reads below have a value.
    if (payload.size() < 12 || !starts_with(payload, jfif_identifier))
        return;
    const std::uint8_t unit = payload[7];
    const double x = platform::read_be16(payload, 8).value();
    const double y = platform::read_be16(payload, 10).value();
    if (x == 0 || y == 0)
        return;
    if (unit == 1) {
        density = std::pair{x, y};
    } else if (unit == 2) {
        density = std::pair{x * centimetres_per_inch, y * centimetres_per_inch};
    } else {
        // Other units state only a pixel aspect ratio, not a size, so a density from an earlier
        // segment is dropped as well.
        density.reset();
    }
}

// ---- EXIF -------------------------------------------------------------------------------------

constexpr std::string_view exif_identifier{"Exif\0\0", 6};
constexpr std::uint16_t tiff_magic = 42;
constexpr std::uint32_t max_directory_entries = 4096;
constexpr std::size_t directory_entry_size = 12;

constexpr std::uint16_t tag_orientation = 274;
constexpr std::uint16_t tag_x_resolution = 282;
constexpr std::uint16_t tag_y_resolution = 283;
constexpr std::uint16_t tag_resolution_unit = 296;
constexpr std::uint16_t type_short = 3;
constexpr std::uint16_t type_rational = 5;

constexpr std::uint16_t unit_inches = 2;
constexpr std::uint16_t unit_centimetres = 3;

// The defaults stand for a JPEG without EXIF: orientation 1 is upright, and an empty density lets
// the JFIF one count.
struct ExifFacts {
    std::uint16_t orientation = 1;
    std::optional<std::pair<double, double>> density;
};

Result<exif::ByteOrder> byte_order(Bytes tiff) {
    if (tiff.size() >= 2 && tiff[0] == 0x49 && tiff[1] == 0x49)
        return exif::ByteOrder::little_endian;
    if (tiff.size() >= 2 && tiff[0] == 0x4D && tiff[1] == 0x4D)
        return exif::ByteOrder::big_endian;
    return fail(std::string(invalid_exif));
}

// `offset` counts from the start of the TIFF block. A zero numerator or denominator means an
// unknown resolution, not an error; 3000000 over 10000 gives 300.
Result<std::optional<double>> rational_at(Bytes tiff, std::uint32_t offset, exif::ByteOrder order) {
    const std::uint32_t numerator = TRY(exif::u32_at(tiff, offset, order));
    const std::uint32_t denominator = TRY(exif::u32_at(tiff, std::size_t{offset} + 4, order));
    if (numerator == 0 || denominator == 0)
        return std::optional<double>{};
    return std::optional<double>{double(numerator) / double(denominator)};
}

// Reads the first image directory only; the EXIF sub-directory and thumbnails do not matter here.
Result<ExifFacts> read_exif(Bytes tiff) {
    const exif::ByteOrder order = TRY(byte_order(tiff));
    if (tiff.size() < 4)
        return fail(std::string(truncated_exif));
    if (TRY(exif::u16_at(tiff, 2, order)) != tiff_magic)
        return fail(std::string(invalid_exif));
    if (tiff.size() < 8)
        return fail(std::string(truncated_exif));
    const std::uint32_t directory = TRY(exif::u32_at(tiff, 4, order));
    const std::uint16_t count = TRY(exif::u16_at(tiff, directory, order));
    // Checks the whole directory before any entry is read: at offset 8 with 10 entries it takes
    // bytes 10 to 129, so the block needs at least 130. The 64-bit sums cannot wrap.
    if (count > max_directory_entries || !fits(tiff.size(), std::uint64_t{directory} + 2,
                                               std::uint64_t{count} * directory_entry_size)) {
        return fail(std::string(invalid_exif));
    }

    ExifFacts facts;
    // Inches are the TIFF default when the unit tag is absent.
    std::uint16_t unit = unit_inches;
    std::optional<double> x_resolution;
    std::optional<double> y_resolution;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = std::size_t{directory} + 2 + i * directory_entry_size;
        const std::uint16_t tag = TRY(exif::u16_at(tiff, entry, order));
        const std::uint16_t type = TRY(exif::u16_at(tiff, entry + 2, order));
        const std::uint32_t values = TRY(exif::u32_at(tiff, entry + 4, order));
        // The tags read here hold a single value; an entry with any other count is ignored, not
        // rejected.
        if (values != 1)
            continue;
        // A SHORT sits in the first two bytes of the value field, whatever the byte order.
        const std::size_t value_field = entry + 8;
        if ((tag == tag_x_resolution || tag == tag_y_resolution) && type == type_rational) {
            // A rational takes eight bytes and the value field has four, so the field holds the
            // offset of the number.
            const std::uint32_t offset = TRY(exif::u32_at(tiff, value_field, order));
            auto& resolution = tag == tag_x_resolution ? x_resolution : y_resolution;
            resolution = TRY(rational_at(tiff, offset, order));
        } else if (tag == tag_resolution_unit && type == type_short) {
            unit = TRY(exif::u16_at(tiff, value_field, order));
        } else if (tag == tag_orientation && type == type_short) {
            const std::uint16_t orientation = TRY(exif::u16_at(tiff, value_field, order));
            if (orientation < 1 || orientation > 8)
                return fail("Invalid JPEG EXIF orientation.");
            facts.orientation = orientation;
        }
    }
    // Units are applied after the loop because the unit entry may follow the resolutions. With one
    // axis missing or an unknown unit, the density stays empty.
    if (x_resolution && y_resolution) {
        if (unit == unit_inches) {
            facts.density = std::pair{*x_resolution, *y_resolution};
        } else if (unit == unit_centimetres) {
            facts.density = std::pair{*x_resolution * centimetres_per_inch,
                                      *y_resolution * centimetres_per_inch};
        }
    }
    return facts;
}

// ---- ICC --------------------------------------------------------------------------------------

constexpr std::string_view icc_identifier{"ICC_PROFILE\0", 12};
// The twelve identifier bytes are followed by one for the chunk's sequence number and one for the
// total.
constexpr std::size_t icc_chunk_header = 14;
constexpr std::size_t icc_header_size = 128;
constexpr std::size_t icc_tag_table = 132;
constexpr std::size_t icc_tag_entry_size = 12;
constexpr std::uint32_t max_icc_tags = 4096;
constexpr std::string_view icc_signature = "acsp";
constexpr std::size_t icc_signature_offset = 36;

// The chunks stay views into the caller's bytes until the profile has been checked.
class IccChunks {
  public:
    // A zero total marks the empty state: `add` refuses a total of 0, since a sequence number is
    // at least 1 and may not exceed it.
    bool seen() const { return total_ != 0; }

    Status add(Bytes payload) {
        if (payload.size() < icc_chunk_header)
            return fail(std::string(invalid_icc_segments));
        const std::uint8_t sequence = payload[12];
        const std::uint8_t total = payload[13];
        // Sequence numbers start at 1, the chunks must agree on the total, and a repeated number
        // fails. Chunks may come in any order.
        if (sequence == 0 || sequence > total || (seen() && total != total_) || chunks_[sequence]) {
            return fail(std::string(invalid_icc_segments));
        }
        total_ = total;
        chunks_[sequence] = payload.subspan(icc_chunk_header);
        ++distinct_;
        return {};
    }

    Status check() const {
        // Accepted numbers are distinct and within 1 to `total_`, so equal counts mean that no
        // slot is empty and the dereferences below are valid.
        if (distinct_ != total_)
            return fail("Incomplete JPEG ICC profile.");
        std::vector<std::uint8_t> profile;
        std::size_t length = 0;
        for (std::size_t sequence = 1; sequence <= total_; ++sequence) {
            length += chunks_[sequence]->size();
        }
        // The chunks are joined because tag offsets count through the whole profile, and a tag may
        // cross a chunk boundary.
        profile.reserve(length);
        for (std::size_t sequence = 1; sequence <= total_; ++sequence) {
            profile.insert(profile.end(), chunks_[sequence]->begin(), chunks_[sequence]->end());
        }
        return check_profile(profile);
    }

  private:
    static Status check_profile(Bytes profile) {
        // The minimum covers the 128-byte header and the four-byte tag count, so the fixed-offset
        // reads have a value. The size stated in the header must equal the joined length.
        if (profile.size() < icc_tag_table ||
            !starts_with(profile.subspan(icc_signature_offset), icc_signature) ||
            platform::read_be32(profile, 0).value() != profile.size()) {
            return fail(std::string(invalid_icc_profile));
        }
        const std::uint32_t tags = platform::read_be32(profile, icc_header_size).value();
        if (tags > max_icc_tags ||
            !fits(profile.size(), icc_tag_table, std::uint64_t{tags} * icc_tag_entry_size)) {
            return fail("Invalid JPEG ICC tag table.");
        }
        for (std::size_t i = 0; i < tags; ++i) {
            const std::size_t entry = icc_tag_table + i * icc_tag_entry_size;
            // In an entry the data offset is at byte 4 and the length at byte 8. Only the bounds
            // are tested; tags may share data.
            if (!fits(profile.size(), platform::read_be32(profile, entry + 4).value(),
                      platform::read_be32(profile, entry + 8).value())) {
                return fail("Truncated JPEG ICC tag.");
            }
        }
        return {};
    }

    // With 256 slots a one-byte sequence number is a valid index as it stands; slot 0 stays
    // unused.
    std::array<std::optional<Bytes>, 256> chunks_{};
    std::size_t total_ = 0;
    std::size_t distinct_ = 0;
};

// ---- Segment walk -----------------------------------------------------------------------------

constexpr std::uint8_t marker_prefix = 0xFF;
constexpr std::uint8_t marker_end_of_image = 0xD9;
constexpr std::uint8_t marker_start_of_scan = 0xDA;
constexpr std::uint8_t marker_app0 = 0xE0;
constexpr std::uint8_t marker_app1 = 0xE1;
constexpr std::uint8_t marker_app2 = 0xE2;

// These markers stand alone. Taking the next two bytes as a length would misread the following
// marker and lose the walk's place.
bool has_no_length(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

struct Walk {
    std::optional<std::pair<double, double>> jfif_density;
    ExifFacts exif;
    IccChunks icc;
};

// The identifiers are compared because APP1 and APP2 also carry other data, such as XMP; such
// segments are skipped without error.
Status read_segment(std::uint8_t marker, Bytes payload, Walk& walk) {
    if (marker == marker_app0) {
        read_jfif(payload, walk.jfif_density);
    } else if (marker == marker_app1 && starts_with(payload, exif_identifier)) {
        // EXIF offsets count from the TIFF header, so the identifier is cut off first. A later
        // EXIF segment replaces the earlier facts whole, defaults included.
        walk.exif = TRY(read_exif(payload.subspan(exif_identifier.size())));
    } else if (marker == marker_app2 && starts_with(payload, icc_identifier)) {
        TRY(walk.icc.add(payload));
    }
    return {};
}

Status walk_segments(Bytes data, Walk& walk) {
    // Starts behind the two signature bytes that `jpeg` has already checked.
    std::size_t offset = 2;
    while (offset < data.size()) {
        if (data[offset] != marker_prefix)
            return fail("Invalid JPEG header marker.");
        // Any number of 0xFF fill bytes may precede a marker; the first different byte is the
        // marker code.
        while (offset < data.size() && data[offset] == marker_prefix)
            ++offset;
        if (offset == data.size())
            return fail("Truncated JPEG header.");
        const std::uint8_t marker = data[offset++];
        // Compressed image data follows the start of scan, so the segment walk cannot go on past
        // it.
        if (marker == marker_end_of_image || marker == marker_start_of_scan)
            break;
        if (has_no_length(marker))
            continue;
        const std::optional<std::uint16_t> length = platform::read_be16(data, offset);
        if (!length)
            return fail("Truncated JPEG segment.");
        if (*length < 2)
            return fail("Invalid JPEG segment length.");
        // The length counts its own two bytes: 16 means 14 bytes of payload and a step of 16. The
        // read above proved that `offset` lies within the data, so the subtraction cannot wrap.
        if (*length > data.size() - offset)
            return fail("Truncated JPEG metadata.");
        TRY(read_segment(marker, data.subspan(offset + 2, *length - 2), walk));
        offset += *length;
    }
    return {};
}

template <class T>
T read_number(Bytes block, std::size_t index, exif::ByteOrder order) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Picks the most significant byte first in either order: little-endian bytes 2A 00 are
        // taken as 00, then 2A, giving 42. The callers have checked the bounds.
        const std::size_t at = order == exif::ByteOrder::big_endian ? i : sizeof(T) - 1 - i;
        value = static_cast<T>(value << 8 | block[index + at]);
    }
    return value;
}

}  // namespace

namespace exif {

Result<std::uint16_t> u16_at(std::span<const std::uint8_t> block, std::size_t index,
                             ByteOrder order) {
    if (!fits(block.size(), index, 2))
        return fail(std::string(truncated_exif));
    return read_number<std::uint16_t>(block, index, order);
}

Result<std::uint32_t> u32_at(std::span<const std::uint8_t> block, std::size_t index,
                             ByteOrder order) {
    if (!fits(block.size(), index, 4))
        return fail(std::string(truncated_exif));
    return read_number<std::uint32_t>(block, index, order);
}

}  // namespace exif

Result<JpegMetadata> jpeg(std::span<const std::uint8_t> data) {
    // Only this leading part is examined: a segment that crosses the cut fails as truncated even
    // if the file itself goes on.
    data = data.first(std::min(data.size(), max_header_bytes));
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return fail("Invalid JPEG signature.");
    Walk walk;
    TRY(walk_segments(data, walk));
    JpegMetadata metadata;
    if (walk.icc.seen()) {
        TRY(walk.icc.check());
        metadata.embedded_icc_profile = true;
    }
    // EXIF density takes precedence and JFIF fills in when it is empty; both are in dots per inch
    // by now.
    metadata.density = walk.exif.density ? walk.exif.density : walk.jfif_density;
    metadata.orientation = walk.exif.orientation;
    return metadata;
}

}  // namespace windows_print::image_metadata
