#include "native/records/validate_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_descriptor.hpp"
#include "platform/system_error.hpp"
#include "platform/utf8.hpp"

namespace native {
namespace {

constexpr std::size_t content_test_bytes = 1024;

constexpr std::string_view not_a_file = "Choose a file, not a folder.";

struct ArtworkKind {
    std::string_view extension;
    std::string_view magic;
    bool magic_anywhere;
};

constexpr std::array<ArtworkKind, 4> accepted_kinds{{
    {"pdf", "%PDF-", true},
    {"png", "\x89PNG\r\n\x1a\n", false},
    {"jpg", "\xFF\xD8\xFF", false},
    {"jpeg", "\xFF\xD8\xFF", false},
}};

using Descriptor = platform::UniqueFd;

Status unavailable(int error_number) {
    return fail("The artwork file is unavailable: " + platform::system_error_text(error_number));
}

bool has_overlong_component(std::string_view path) {
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end - start > NAME_MAX)
            return true;
        start = end + 1;
    }
    return false;
}

Result<std::string> canonical_path(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return fail("The artwork file is unavailable: " + platform::last_system_error_text());
    }
    // The engine and the records name the file by its real path as text: a real name that is not
    // UTF-8 could be printed from a copy but never inspected or previewed, so no command takes it.
    if (!platform::is_utf8(resolved)) {
        return fail("The artwork file is unavailable: " + platform::system_error_text(EILSEQ));
    }
    return std::string(resolved);
}

// Anything but a regular file is refused before it is opened: opening a FIFO or a device can block
// or have side effects.
Status require_regular_file(const std::string& canonical) {
    struct stat info {};
    if (::lstat(canonical.c_str(), &info) != 0) {
        return fail("Could not read the artwork file: " + platform::last_system_error_text());
    }
    if (!S_ISREG(info.st_mode))
        return fail(std::string(not_a_file));
    return {};
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return lower;
}

std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
    });
    return upper;
}

// The text after the last dot of the last component; a name whose only dot leads it has none.
std::optional<std::string_view> extension_of(std::string_view canonical) {
    const std::string_view name = canonical.substr(canonical.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return name.substr(dot + 1);
}

Result<const ArtworkKind*> accepted_kind(std::string_view canonical) {
    const auto extension = extension_of(canonical);
    if (extension) {
        const std::string lower = ascii_lower(*extension);
        for (const ArtworkKind& kind : accepted_kinds) {
            if (kind.extension == lower)
                return &kind;
        }
    }
    return fail("Only PDF, PNG and JPEG artwork is supported.");
}

Result<std::string> read_leading_bytes(const std::string& canonical) {
    Descriptor file(
        ::open(canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0)
        return fail("Could not open artwork: " + platform::last_system_error_text());
    // The path may have been swapped since it was checked; judge what was opened.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return fail("Could not read artwork: " + platform::last_system_error_text());
    }
    if (!S_ISREG(info.st_mode))
        return fail(std::string(not_a_file));
    platform::BytesRead read = platform::read_up_to(file, content_test_bytes);
    if (read.error_number != 0)
        return fail("Could not read artwork: " + platform::system_error_text(read.error_number));
    return std::move(read.bytes);
}

bool content_matches(const ArtworkKind& kind, std::string_view bytes) {
    if (kind.magic_anywhere)
        return bytes.find(kind.magic) != std::string_view::npos;
    return bytes.starts_with(kind.magic);
}

}  // namespace

Status validate_path_form(std::string_view path) {
    // realpath would silently stop at an embedded NUL and judge another path.
    if (path.find('\0') != std::string_view::npos)
        return unavailable(EINVAL);
    if (path.size() >= PATH_MAX || has_overlong_component(path))
        return unavailable(ENAMETOOLONG);
    return {};
}

Result<std::filesystem::path> validate_file(std::string_view path) {
    if (!path.starts_with('/'))
        return fail("Choose a local PDF, PNG or JPEG file using Browse.");
    TRY(validate_path_form(path));
    const std::string canonical = TRY(canonical_path(std::string(path)));
    TRY(require_regular_file(canonical));
    const ArtworkKind* kind = TRY(accepted_kind(canonical));
    const std::string bytes = TRY(read_leading_bytes(canonical));
    if (!content_matches(*kind, bytes)) {
        return fail("This file is not a valid " + ascii_upper(*extension_of(canonical)) +
                    " document.");
    }
    return std::filesystem::path(canonical);
}

}  // namespace native
