#pragma once
// The booth's session listing, event library, render, composite, artwork export and template
// exchange commands. Each
// holds the back-end lock while it touches booth files, the helper's run included, so none overlaps
// a print or another booth command; the library save and the composite counts are checked before
// the wait.
#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"

namespace app {

platform::Task<CommandReply> booth_sessions_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> booth_library_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> save_booth_library_command(CommandContext context,
                                                        Arguments arguments);
platform::Task<CommandReply> booth_render_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> booth_composite_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> booth_export_artwork_command(CommandContext context,
                                                          Arguments arguments);
platform::Task<CommandReply> booth_template_exchange_command(CommandContext context,
                                                             Arguments arguments);

platform::Task<CommandReply> booth_save_capture_command(CommandContext context,
                                                        Arguments arguments);
CommandReply booth_read_cube_command(const CommandContext& context, const Arguments& arguments);
CommandReply booth_capture_capabilities_command(const CommandContext& context,
                                                const Arguments& arguments);

platform::Task<CommandReply> booth_export_responses_command(CommandContext context,
                                                            Arguments arguments);
platform::Task<CommandReply> booth_clear_responses_command(CommandContext context,
                                                           Arguments arguments);

platform::Task<CommandReply> booth_share_artwork_command(CommandContext context,
                                                         Arguments arguments);
platform::Task<CommandReply> booth_ack_share_command(CommandContext context, Arguments arguments);

platform::Task<CommandReply> booth_import_media_command(CommandContext context,
                                                        Arguments arguments);

platform::Task<CommandReply> booth_photos_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> booth_video_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> booth_cameras_command(CommandContext context, Arguments arguments);

}  // namespace app
