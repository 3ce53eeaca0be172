#include "main/test_host_options.hpp"

#include <charconv>
#include <string>

namespace app {

namespace {

Result<std::uint16_t> port_of(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return fail("--serve needs a port between 1 and 65535, not \"" + std::string(text) + "\"");
    return static_cast<std::uint16_t>(value);
}

}  // namespace

Result<TestHostOptions> parse_test_host_options(std::span<const std::string_view> arguments) {
    TestHostOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        if (option != "--data-dir" && option != "--dialogs" && option != "--serve" &&
            option != "--cloud-api" && option != "--cloud-web" && option != "--cloud-ca")
            return fail("unknown option \"" + std::string(option) +
                        "\"; use --data-dir DIR, --dialogs FILE, --serve PORT, --cloud-api "
                        "HOST:PORT, --cloud-web HOST:PORT or --cloud-ca FILE");
        if (i + 1 == arguments.size())
            return fail(std::string(option) + " needs a value");
        const std::string_view value = arguments[++i];
        if (option == "--data-dir")
            options.data_dir = std::filesystem::path(value);
        else if (option == "--dialogs")
            options.dialogs = std::filesystem::path(value);
        else if (option == "--cloud-api")
            options.cloud_api = std::string(value);
        else if (option == "--cloud-web")
            options.cloud_web = std::string(value);
        else if (option == "--cloud-ca")
            options.cloud_ca = std::filesystem::path(value);
        else
            options.serve_port = TRY(port_of(value));
    }
    return options;
}

}  // namespace app
