#include "updates/update_runtime.hpp"

namespace updates {

void Runtime::set(std::string_view phase, std::string_view message) {
    std::lock_guard lock(status_mutex_);
    status_.phase = std::string(phase);
    status_.message = std::string(message);
}

Status Runtime::status() const {
    std::lock_guard lock(status_mutex_);
    return status_;
}

std::optional<UpdateDescription> Runtime::pending() const {
    std::lock_guard lock(pending_mutex_);
    return pending_;
}

void Runtime::set_pending(std::optional<UpdateDescription> description) {
    std::lock_guard lock(pending_mutex_);
    pending_ = std::move(description);
}

Status update_status(const Runtime& runtime) {
    return runtime.status();
}

std::filesystem::path update_root(const Runtime& runtime) {
    return runtime.data_dir() / "updates";
}

}  // namespace updates
