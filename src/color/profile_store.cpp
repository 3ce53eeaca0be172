/*
 * Keeps each ICC profile as a content file and a JSON record, both named after the hash of the
 * content. hash_and_copy_profile produces that hash for imports and for later checks alike, so
 * recomputing it shows whether a stored file still matches its name. publish_staged_profile moves
 * the file in, writes the record and reads both back through verified_profile, which list_profiles
 * also uses for each entry. Nothing is cached between calls: the folder on disk is the only state.
 */
#include "color/profile_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "color/records/color_management.hpp"
#include "platform/big_endian.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/file_folders.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_text.hpp"
#include "state/atomic_write.hpp"

namespace color {
namespace {

constexpr size_t kHeaderBytes = 132;
constexpr size_t kBlockBytes = 65536;
// The largest value a 32-bit length field can hold; a bigger file could never match the length in
// its own header.
constexpr off_t kMaxProfileBytes = 4294967295;
constexpr size_t kMaxMetadataBytes = 16384;
constexpr const char* kNotComplete = "This file is not a complete ICC profile.";
constexpr const char* kMetadataDamaged =
    "The managed ICC profile metadata is damaged. Import the original profile again.";

using Descriptor = platform::UniqueFd;

// Never follows a symbolic link and never blocks on a FIFO: only regular files are profiles.
int open_for_reading(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// A signal can interrupt the read before any byte arrives (EINTR), so that case is retried. Other
// results go to the caller: 0 for end of file, a negative count for an error.
ssize_t read_some(int fd, char* buffer, size_t size) {
    while (true) {
        ssize_t count = ::read(fd, buffer, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

// A single read may return fewer bytes than asked for, so it goes on until the buffer is full. End
// of file and a read error both answer false.
bool read_exactly(int fd, char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t count = read_some(fd, buffer + done, size - done);
        if (count <= 0)
            return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

// write may take only part of the data; the pointer and the remaining size advance by what was
// taken, and the loop sends the rest.
Status write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t count = ::write(fd, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(platform::last_system_error_text());
        data += count;
        size -= static_cast<size_t>(count);
    }
    return {};
}

// The profile's own length, the first field of its header.
std::uint32_t header_length(const std::array<char, kHeaderBytes>& header) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
    // The field is big-endian: bytes 00 00 0C 48 give 3144. The header array is longer than four
    // bytes, so the read at offset 0 has a value.
    return platform::read_be32(bytes, 0).value();
}

// The limit counts characters, not bytes, so accented names are not cut short by their longer
// UTF-8 form.
bool valid_text(std::string_view text, size_t max_characters) {
    return !platform::is_blank(text) && platform::count_characters(text) <= max_characters &&
           !platform::contains_control(text);
}

bool valid_file_name(std::string_view name) {
    size_t count = platform::count_characters(name);
    return count >= 1 && count <= 255 && !platform::contains_control(name) &&
           name.find_first_of("/\\") == std::string_view::npos;
}

// An absent reason passes here; validate_metadata decides when one is required.
bool valid_reason(const std::optional<std::string>& reason) {
    return !reason || valid_text(*reason, 2000);
}

// Asks the open descriptor rather than the path, so the type and size belong to the very file that
// is read next, even if the path is replaced meanwhile.
Result<struct stat> regular_file_info(int fd, std::string_view refusal) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(platform::last_system_error_text());
    if (!S_ISREG(info.st_mode))
        return fail(std::string(refusal));
    return info;
}

// Expects the source to stand just past the header, which the caller has already read. The header
// is therefore hashed and written first from memory, then the rest is streamed. A negative
// destination means hash only.
Result<std::string> stream_digest(int source, std::array<char, kHeaderBytes>& header,
                                  int destination, off_t expected_size) {
    platform::Sha256 digest;
    digest.update(std::string_view(header.data(), header.size()));
    if (destination >= 0)
        TRY(write_all(destination, header.data(), header.size()));
    // One buffer per thread, reused between calls, which keeps 64 KiB off the stack without
    // sharing it between threads.
    static thread_local std::array<char, kBlockBytes> block;
    // Starts at the header's 132 bytes: a 3144-byte profile must deliver exactly 3012 more.
    uint64_t total = kHeaderBytes;
    while (true) {
        ssize_t count = read_some(source, block.data(), block.size());
        if (count < 0)
            return fail(platform::last_system_error_text());
        if (count == 0)
            break;
        total += static_cast<uint64_t>(count);
        // Stops as soon as the file proves longer than fstat said, so a file that keeps growing
        // cannot keep the loop running.
        if (total > static_cast<uint64_t>(expected_size))
            return fail("The ICC profile changed while it was being read.");
        digest.update(std::string_view(block.data(), static_cast<size_t>(count)));
        if (destination >= 0)
            TRY(write_all(destination, block.data(), static_cast<size_t>(count)));
    }
    // Catches the opposite case, a file that became shorter after its size was taken.
    if (total != static_cast<uint64_t>(expected_size))
        return fail("The ICC profile changed while it was being read.");
    return "icc-" + digest.finish_hex();
}

Result<std::string> read_metadata(const std::filesystem::path& path) {
    Descriptor fd(open_for_reading(path));
    if (!fd.ok()) {
        // O_NOFOLLOW makes open fail with ELOOP on a symbolic link. A link in place of the record
        // counts as damage, not as a missing file.
        if (errno == ELOOP)
            return fail(kMetadataDamaged);
        return fail("The ICC profile metadata is unavailable: " +
                    platform::last_system_error_text());
    }
    struct stat info = TRY(regular_file_info(fd.get(), kMetadataDamaged));
    if (info.st_size > static_cast<off_t>(kMaxMetadataBytes))
        return fail(kMetadataDamaged);
    platform::BytesRead read = platform::read_up_to(fd, kMaxMetadataBytes);
    if (read.error_number != 0)
        return fail(platform::system_error_text(read.error_number));
    // The size check above saw the file at one moment; this one catches a record that grew past
    // the limit before it was read.
    if (read.past_limit) {
        return fail(
            "The managed ICC profile metadata is too large. Import the original profile again.");
    }
    return std::move(read.bytes);
}

Result<std::filesystem::path> store_path(const std::filesystem::path& data_dir, std::string_view id,
                                         std::string_view extension) {
    // The id becomes part of a path, so its form is checked first. An id such as "../x" fails here
    // and cannot lead out of the profile folder.
    if (!is_managed_profile_id(id))
        return fail("Invalid managed ICC profile identifier.");
    return data_dir / kProfileFolder / (std::string(id) + std::string(extension));
}

}  // namespace

Result<std::filesystem::path> profile_path(const std::filesystem::path& data_dir,
                                           std::string_view id) {
    return store_path(data_dir, id, ".icc");
}

Result<std::filesystem::path> metadata_path(const std::filesystem::path& data_dir,
                                            std::string_view id) {
    return store_path(data_dir, id, ".json");
}

Result<std::string> hash_and_copy_profile(const std::filesystem::path& source,
                                          const std::optional<std::filesystem::path>& destination) {
    constexpr const char* kNotRegular =
        "Choose a regular ICC profile file with a valid declared size.";
    Descriptor in(open_for_reading(source));
    if (!in.ok()) {
        if (errno == ELOOP)
            return fail(kNotRegular);
        return fail("The ICC profile is unavailable: " + platform::last_system_error_text());
    }
    struct stat info = TRY(regular_file_info(in.get(), kNotRegular));
    if (info.st_size > kMaxProfileBytes)
        return fail(kNotRegular);
    std::array<char, kHeaderBytes> header{};
    if (!read_exactly(in.get(), header.data(), header.size()))
        return fail(kNotComplete);
    // Bytes 36 to 39 of an ICC header hold the signature "acsp". The declared length must equal
    // the file size exactly, so both a truncated file and one with extra bytes at the end are
    // refused.
    if (std::string_view(header.data() + 36, 4) != "acsp" ||
        header_length(header) != info.st_size) {
        return fail(kNotComplete);
    }
    if (!destination)
        return stream_digest(in.get(), header, -1, info.st_size);
    // O_EXCL makes the open fail if the destination exists, so a copy never overwrites or mixes
    // with another file.
    Descriptor out(::open(destination->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!out.ok())
        return fail("Could not copy the ICC profile: " + platform::last_system_error_text());
    std::string id = TRY(stream_digest(in.get(), header, out.get(), info.st_size));
    // Forces the copy to disk before success is reported, so a caller does not rename a file whose
    // content is still unwritten.
    if (::fsync(out.get()) != 0)
        return fail(platform::last_system_error_text());
    return id;
}

Status validate_metadata(const ColorProfile& profile, std::string_view id) {
    // A printable profile must be RGB and may carry a reason; one that is not printable must carry
    // one. A CMYK profile marked usable fails, and so does an unusable one without a reason. The
    // id inside the record must also equal the id it was looked up by.
    bool valid =
        profile.id == id && is_managed_profile_id(id) && valid_text(profile.color_space, 32) &&
        valid_text(profile.device_class, 32) &&
        (profile.usable_for_printing
             ? profile.color_space == "RGB" && valid_reason(profile.incompatibility_reason)
             : profile.incompatibility_reason && valid_reason(profile.incompatibility_reason)) &&
        valid_text(profile.name, 512) && valid_file_name(profile.file_name);
    if (!valid)
        return fail(kMetadataDamaged);
    return {};
}

// Hashes the whole content file before the record is read, so the cost grows with the profile's
// size on each call.
Result<VerifiedProfile> verified_profile(const std::filesystem::path& data_dir,
                                         std::string_view id) {
    std::filesystem::path icc = TRY(profile_path(data_dir, id));
    std::string actual = TRY(hash_and_copy_profile(icc));
    // The hash is the file's name, so changed content shows up without a stored checksum.
    if (actual != id) {
        return fail(
            "The managed ICC profile has changed or is damaged. Import the original profile again "
            "before printing.");
    }
    std::filesystem::path metadata = TRY(metadata_path(data_dir, id));
    std::string bytes = TRY(read_metadata(metadata));
    auto profile = json::from_text<ColorProfile>(bytes);
    if (!profile)
        return fail(kMetadataDamaged);
    TRY(validate_metadata(*profile, id));
    return VerifiedProfile{std::move(profile).take(), std::move(icc)};
}

}  // namespace color

namespace color {
namespace {

// The braces fill ColorProfile by position. Reordering that struct's fields means reordering these
// values, and several share a type, so the compiler would not notice a swap.
ColorProfile record_of(std::string_view id, const native::NativeProfile& inspection,
                       std::string_view file_name) {
    std::string_view trimmed = platform::trim_white_space(inspection.name);
    // A name that is empty or only white space would fail validation, so the file name stands in
    // for it.
    return {std::string(id),
            std::string(trimmed.empty() ? file_name : trimmed),
            inspection.color_space,
            inspection.device_class,
            std::string(file_name),
            inspection.usable_for_printing,
            inspection.incompatibility_reason};
}

// Listing goes by the JSON records, so each profile is met once and a content file without a
// record is passed over.
bool listed_metadata_name(const std::filesystem::path& entry) {
    return entry.extension() == ".json" && is_managed_profile_id(entry.stem().string());
}

}  // namespace

Result<ColorProfile> publish_staged_profile(const std::filesystem::path& data_dir,
                                            const std::filesystem::path& staged,
                                            std::string_view id,
                                            const native::NativeProfile& inspection,
                                            std::string_view file_name) {
    ColorProfile profile = record_of(id, inspection, file_name);
    // Checked before anything is moved, so a record that would be refused on reading leaves no
    // file in the store.
    TRY(validate_metadata(profile, id));
    TRY(platform::create_folders(data_dir / kProfileFolder));
    std::filesystem::path icc = TRY(profile_path(data_dir, id));
    // rename replaces an existing file in one step. An equal id means equal content, so importing
    // the same profile twice puts the same bytes in place.
    if (::rename(staged.c_str(), icc.c_str()) != 0) {
        return fail("Could not save the managed ICC profile: " +
                    platform::last_system_error_text());
    }
    std::filesystem::path metadata = TRY(metadata_path(data_dir, id));
    // Written after the content file: if the work stops between the two, the store holds a file
    // that is not listed rather than a record that points to nothing.
    TRY(state::atomic_write(metadata, json::to_pretty(profile)));
    VerifiedProfile verified = TRY(verified_profile(data_dir, id));
    return std::move(verified.profile);
}

Result<std::vector<ColorProfile>> list_profiles(const std::filesystem::path& data_dir) {
    std::error_code error;
    std::filesystem::directory_iterator entries(data_dir / kProfileFolder, error);
    // The folder is created by the first publish, so its absence means an empty store and not an
    // error.
    if (error == std::errc::no_such_file_or_directory)
        return std::vector<ColorProfile>{};
    if (error)
        return fail("Could not read imported ICC profiles: " +
                    platform::system_error_text(error.value()));
    std::vector<ColorProfile> profiles;
    for (auto entry = std::filesystem::begin(entries); entry != std::filesystem::end(entries);
         entry.increment(error)) {
        if (error)
            return fail(platform::system_error_text(error.value()));
        const std::filesystem::path& path = entry->path();
        if (!listed_metadata_name(path))
            continue;
        auto verified = verified_profile(data_dir, path.stem().string());
        if (verified)
            profiles.push_back(std::move(verified->profile));
    }
    // When increment fails, the iterator becomes the end iterator and the loop stops, so the error
    // has to be looked at here or a partial list would pass for a full one.
    if (error)
        return fail(platform::system_error_text(error.value()));
    sort_profiles(profiles);
    return profiles;
}

// Lower-cases each name once instead of on each comparison, then sorts indices. Names "b" and "A"
// give keys "b" and "a", order {1, 0} and the result "A", "b".
void sort_profiles(std::vector<ColorProfile>& profiles) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(profiles.size());
    for (size_t i = 0; i < profiles.size(); ++i)
        keys.emplace_back(platform::to_lower(profiles[i].name), i);
    std::vector<size_t> order(profiles.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (keys[a].first != keys[b].first)
            return keys[a].first < keys[b].first;
        return profiles[a].id < profiles[b].id;
    });
    // Records are moved only after sorting has finished, because the comparison reads their ids in
    // place.
    std::vector<ColorProfile> sorted;
    sorted.reserve(profiles.size());
    for (size_t i : order)
        sorted.push_back(std::move(profiles[i]));
    profiles = std::move(sorted);
}

}  // namespace color
