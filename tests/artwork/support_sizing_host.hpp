#pragma once
// The test host over a data folder with the sizing presets (fixtures/state-v1-sizing-presets.json)
// and a saved ticket of the test printer "photo", as the front end's sheet-size chooser meets it.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/test_host.hpp"

namespace sizing_commands_test {

// The Letter page of the US (215.9 × 279.4 mm) with one line on it.
std::string letter_pdf();

class SizingHost {
  public:
    SizingHost();

    const std::filesystem::path& data() const { return session_.data(); }
    // Writes the file into a folder of the test's own; answers its path.
    std::filesystem::path artwork(const std::string& name, const std::string& bytes) const;
    // A state.json that no longer decodes; start-up has read the good one already.
    void damage_saved_state();

    // The answer object of one command: {"ok": …} or {"error": "…"}.
    nlohmann::json ask(std::string_view command, const nlohmann::json& arguments);

  private:
    testing_support::HostSession session_;
};

// The answer's error text, or "" when it answered a value.
std::string error_of(const nlohmann::json& answer);

}  // namespace sizing_commands_test
