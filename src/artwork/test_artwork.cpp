/*
 * Answers the path of a bundled test page in three steps: the kind and unit choose a file name,
 * the resource folder gives its place, and the file check used for picked artwork confirms it.
 * Each step that fails ends the command with its own text.
 */
#include "artwork/test_artwork.hpp"

#include <utility>

#include "native/records/validate_file.hpp"
#include "platform/system_resource_folder.hpp"
#include "platform/unicode_lossy.hpp"

namespace artwork {

// The views point at string literals, so they stay valid after the call.
Result<std::string_view> test_page_name(std::string_view kind,
                                        const std::optional<std::string>& unit) {
    if (kind == "color")
        return std::string_view("color-test.pdf");
    // Only exactly "cm" gives the centimetre page; no unit, or another one such as "mm", gives the
    // inch page.
    if (kind == "size")
        return std::string_view(unit == "cm" ? "size-test-cm.pdf" : "size-test-in.pdf");
    return fail("Choose the size or color test page.");
}

// The path goes to the checker as text, and the answer is the path the checker returned, not the
// one joined here.
Result<std::string> test_page_path(const std::filesystem::path& resource_folder,
                                   std::string_view page_name) {
    const std::filesystem::path page = resource_folder / "test-artwork" / page_name;
    // The checker's own text would only confuse: the installation is what is broken.
    Result<std::filesystem::path> checked =
        native::validate_file(platform::lossy_utf8(page.native()));
    if (!checked)
        return fail("The bundled test page is missing. Rebuild CORVANTA Print Preview.");
    return platform::lossy_utf8(checked->native());
}

platform::Task<app::CommandReply> get_test_artwork_command(app::CommandContext,
                                                           app::Arguments arguments) {
    const std::string kind = arguments.value("kind").get<std::string>();
    Result<std::string_view> name = test_page_name(kind, arguments.optional<std::string>("unit"));
    if (!name)
        co_return fail(std::move(name).error());
    Result<std::filesystem::path> folder = platform::resource_folder();
    if (!folder)
        co_return fail("Could not locate the test pages: " + folder.error());
    Result<std::string> path = test_page_path(*folder, *name);
    if (!path)
        co_return fail(std::move(path).error());
    co_return nlohmann::json(std::move(*path));
}

}  // namespace artwork
