#pragma once
// The account state start-up creates: who the application is, where its data lives, and the
// sign-in generation that auth_cancel raises to make a pending sign-in stale.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace auth {

struct AuthState {
    AuthState(std::string app_identifier, std::filesystem::path data_dir)
        : app_identifier(std::move(app_identifier)), data_dir(std::move(data_dir)) {}

    const std::string app_identifier;
    const std::filesystem::path data_dir;
    std::atomic<std::uint64_t> sign_in_generation{0};
};

}  // namespace auth
