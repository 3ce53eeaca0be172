#pragma once
// Camera frames from the web view stored as a capture session: every frame is checked and decoded
// before the first file is written, so a refused batch leaves nothing behind.
#include <filesystem>
#include <string>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

// The frames' photos in "booth-photos/<id>" and the capture session "booth/<id>/session.json":
// {"photos": [{"path"}], "session": record}. `frames` is an array of Base64 texts; the caller
// checked the guest data and holds the back-end lock.
Result<json::Tree> save_capture(const std::filesystem::path& data_dir, const std::string& event_id,
                                const json::Tree& frames, const json::Tree& guest_data);

}  // namespace booth
