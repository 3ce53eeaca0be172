#pragma once
// The command bodies of `artwork_source_info` and `artwork_source_prepare`.
#include "main/commands/command.hpp"

namespace artwork {

// filePath → the source's DocumentInfo.
platform::Task<app::CommandReply> artwork_source_info_command(app::CommandContext context,
                                                              app::Arguments arguments);

// filePath, presetId, mode, widthMm → SizedArtwork.
platform::Task<app::CommandReply> artwork_source_prepare_command(app::CommandContext context,
                                                                 app::Arguments arguments);

}  // namespace artwork
