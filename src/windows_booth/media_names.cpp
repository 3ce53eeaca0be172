/*
 * Cuts the extension off a file name and lower-cases it without regard to the locale.
 */
#include "windows_booth/media_names.hpp"

#include "platform/utf8.hpp"

namespace windows_booth {

std::string lowered_extension(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    // Unlike path::extension, this finds "png" in a name that is just ".png"; "photo." gives an
    // empty text.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot + 1);
    if (!platform::is_utf8(extension))
        return {};
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

}  // namespace windows_booth
