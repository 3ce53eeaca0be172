#pragma once
// A template of the event library carried between installations as one packaged file: exported
// through the rendering helper and saved where the user chooses, or picked by the user and unpacked
// by the helper into a fresh template. The library itself is not changed.
#include <filesystem>
#include <memory>
#include <string>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"
#include "platform/system_dialogs.hpp"

namespace booth {

// Checked before the caller waits for the back-end lock.
Status check_exchange_action(const std::string& action);

struct TemplateExchange {
    std::string action;        // "import" or "export"
    json::Tree page_template;  // null: none given
};

// The caller holds the back-end lock for the whole run, dialogs and helper runs included.
platform::Task<Result<json::Tree>> template_exchange(
    platform::AsyncRuntime& runtime, std::shared_ptr<platform::SystemDialogs> dialogs,
    std::filesystem::path data_dir, Result<std::filesystem::path> resources,
    TemplateExchange exchange);

}  // namespace booth
