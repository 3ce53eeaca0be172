#pragma once
// One run of the test host against the test printers, with its own data folder and the dialog
// answers given up front, and what the tests read back: answers, state.json, snapshot files and
// what the printers received.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_host.hpp"

namespace manual {

using Json = nlohmann::json;

// Exactly what a file held and when it was last written, to show that nothing rewrote it.
struct FileSnapshot {
    bool exists = false;
    std::string bytes;
    std::int64_t modified_ns = 0;
    bool operator==(const FileSnapshot&) const = default;
};
FileSnapshot file_snapshot(const std::filesystem::path& path);

// A PDF of `pages` pages of width × height millimetres, each with one filled square.
void write_pdf(const std::filesystem::path& path, int pages, double width_mm, double height_mm);

// Points this process, and every host it starts, at the test printers; its jobs carry a user name
// of their own.
void use_test_printers();

class Session {
  public:
    // One JSON object a line, as the host's --dialogs file takes them.
    explicit Session(const std::vector<std::string>& dialog_answers = {});
    // Ends the host as the front end does and expects it to end cleanly (no sanitizer report).
    ~Session();

    // The answer object: {"ok": value} or {"error": text}.
    Json call(const std::string& command, const Json& arguments);
    // The same answer line as the host wrote it.
    std::string answer_line(const std::string& command, const Json& arguments);
    // The value of an answer that must succeed; a failing answer fails the test.
    Json ok(const std::string& command, const Json& arguments);
    // The text of an answer that must fail; "" when it succeeded (which fails the test).
    std::string error(const std::string& command, const Json& arguments);

    std::string printer_id(const std::string& queue);
    // A new preset of the queue with the form's defaults; `form` adds or replaces fields.
    Json new_preset(const std::string& name, const std::string& queue,
                    const Json& form = Json::object());

    const std::filesystem::path& data() const { return session_.data(); }
    const std::filesystem::path& home() const { return session_.home(); }
    std::filesystem::path state_file() const { return data() / "state.json"; }
    Json saved_state() const;
    // The files in "snapshots", by name.
    std::vector<std::string> snapshot_files() const;

  private:
    testing_support::HostSession session_;
};

// The documents the queue received from this process's jobs, oldest first.
std::vector<std::filesystem::path> received_documents(const std::string& queue);
int page_count(const std::filesystem::path& pdf);

// A queue of the photo device under a name of this process, removed again by remove_queue.
std::string add_photo_queue(const std::string& name);
void remove_queue(const std::string& name);

}  // namespace manual

namespace manual {

// Puts /usr/share/color/icc/sRGB.icc into the data folder's profile store as an import leaves it,
// and answers its identifier.
std::string store_srgb_profile(const std::filesystem::path& data_dir);

}  // namespace manual
