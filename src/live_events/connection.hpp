#pragma once
// A binding of live events to one signed-in account of the cloud service: every request made
// through it expects that account, so a switch of accounts is noticed on the next request.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/runtime.hpp"
#include "events_api/records.hpp"
#include "live_events/records/sheet.hpp"
#include "platform/async_runtime.hpp"

namespace live_events {

inline constexpr std::uint32_t most_sheet_pages = 1000;

struct Connection {
    std::optional<std::uint64_t> account;
    std::shared_ptr<auth::Runtime> auth;
    events_api::Source source = events_api::Source::Corvanta;

    // Connection::new: probes the service for the account that answers.
    static platform::Task<Result<Connection>> open(platform::AsyncRuntime& runtime,
                                                   std::shared_ptr<auth::Runtime> auth,
                                                   events_api::Source source);

    // Connection::local: whose local files to read, from the account view without a fresh check
    // and without asking the events API (connection_local.cpp).
    static platform::Task<Result<Connection>> local(platform::AsyncRuntime& runtime,
                                                    std::shared_ptr<auth::Runtime> auth,
                                                    events_api::Source source);

    // The account folder under the data folder; the connection has an account.
    std::filesystem::path root(const std::filesystem::path& data_dir) const;

    // Every sheet of the event the service reports as not printed, oldest first; prints whose
    // file is not ready yet, and rows marked printed whatever the filter, are left out.
    platform::Task<Result<std::vector<Sheet>>> sheets(platform::AsyncRuntime& runtime,
                                                      std::string event_id) const;

    // Tells the service the sheet was printed.
    platform::Task<Status> acknowledge(platform::AsyncRuntime& runtime, std::string event_id,
                                       std::string sheet_id) const;
};

}  // namespace live_events
