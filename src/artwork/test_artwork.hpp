#pragma once
// get_test_artwork: the path of one of the test pages installed with the application, checked as
// a picked artwork file is, so that previews and prints take it as they take any other file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "main/commands/command.hpp"
#include "platform/result.hpp"

namespace artwork {

// The page's file name in "test-artwork": kind "color" or "size" (exactly), unit "cm" for the
// centimetre edition of the size page.
Result<std::string_view> test_page_name(std::string_view kind,
                                        const std::optional<std::string>& unit);

// The checked canonical path of the page below `resource_folder`, as text.
Result<std::string> test_page_path(const std::filesystem::path& resource_folder,
                                   std::string_view page_name);

platform::Task<app::CommandReply> get_test_artwork_command(app::CommandContext context,
                                                           app::Arguments arguments);

}  // namespace artwork
