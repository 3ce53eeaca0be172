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

Result<std::uint64_t> call_number_of(std::string_view option, std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        return fail(std::string(option) + " needs a call number from 1, not \"" +
                    std::string(text) + "\"");
    return value;
}

bool known_option(std::string_view option) {
    for (const std::string_view known :
         {"--data-dir", "--dialogs", "--serve", "--kill-before-file-call", "--kill-after-file-call",
          "--file-call-log"})
        if (option == known)
            return true;
    return false;
}

}  // namespace

Result<TestHostOptions> parse_test_host_options(std::span<const std::string_view> arguments) {
    TestHostOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        if (!known_option(option))
            return fail("unknown option \"" + std::string(option) +
                        "\"; use --data-dir DIR, --dialogs FILE or --serve PORT");
        if (i + 1 == arguments.size())
            return fail(std::string(option) + " needs a value");
        const std::string_view value = arguments[++i];
        if (option == "--data-dir")
            options.data_dir = std::filesystem::path(value);
        else if (option == "--dialogs")
            options.dialogs = std::filesystem::path(value);
        else if (option == "--serve")
            options.serve_port = TRY(port_of(value));
        else if (option == "--kill-before-file-call")
            options.kill_before_file_call = TRY(call_number_of(option, value));
        else if (option == "--kill-after-file-call")
            options.kill_after_file_call = TRY(call_number_of(option, value));
        else
            options.file_call_log = std::filesystem::path(value);
    }
    return options;
}

}  // namespace app
