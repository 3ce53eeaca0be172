#pragma once
// What a PDF asks of the renderer, read before any page is rendered: a few kilobytes can decode to
// gigabytes of drawing or name an image of billions of pixels, which would hold the engine for
// minutes. Such a file is refused with the text source sizing gives for the same content.
#include <filesystem>

#include "platform/result.hpp"
#include "windows_print/artwork.hpp"

namespace windows_print {

// Every page's content streams and the forms and images they draw: at most 512 MiB of decoded
// content per page and at most 100,000,000 pixels per image. Image artwork passes unread.
Status check_render_budget(const Artwork& artwork, const std::filesystem::path& path);

}  // namespace windows_print
