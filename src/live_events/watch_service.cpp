/*
 * Puts a Connection behind the WatchService interface. Each call hands the shared runtime and the
 * caller's ids to the connection, or to catalog_source together with the data folder when a file
 * is wanted, and returns the awaited result unchanged. Callers get the adapter through the factory
 * at the end, as a pointer to the interface.
 */
#include "live_events/watch_service.hpp"

#include <utility>

#include "live_events/sheet_source.hpp"

namespace live_events {

namespace {

class ConnectionService final : public WatchService {
  public:
    ConnectionService(std::shared_ptr<platform::AsyncRuntime> runtime,
                      std::filesystem::path data_dir, Connection connection)
        : runtime_(std::move(runtime)),
          data_dir_(std::move(data_dir)),
          connection_(std::move(connection)) {}

    bool has_account() const override { return connection_.account.has_value(); }

    // Like the two calls below, a coroutine that reads members through this, so the service has to
    // outlive the returned task.
    platform::Task<Result<std::vector<Sheet>>> sheets(std::string event_id) override {
        auto listing = connection_.sheets(*runtime_, std::move(event_id));
        co_return co_await std::move(listing);
    }

    platform::Task<Status> acknowledge(std::string event_id, std::string sheet_id) override {
        auto telling = connection_.acknowledge(*runtime_, std::move(event_id), std::move(sheet_id));
        co_return co_await std::move(telling);
    }

    platform::Task<Result<LocalSheet>> fetch(std::string event_id, std::string sheet_id) override {
        auto fetching = catalog_source(*runtime_, data_dir_, connection_, std::move(event_id),
                                       std::move(sheet_id));
        co_return co_await std::move(fetching);
    }

  private:
    // The calls above pass on a plain reference; this share keeps the runtime alive as long as the
    // adapter.
    std::shared_ptr<platform::AsyncRuntime> runtime_;
    std::filesystem::path data_dir_;
    Connection connection_;
};

}  // namespace

std::shared_ptr<WatchService> connection_service(std::shared_ptr<platform::AsyncRuntime> runtime,
                                                 std::filesystem::path data_dir,
                                                 Connection connection) {
    return std::make_shared<ConnectionService>(std::move(runtime), std::move(data_dir),
                                               std::move(connection));
}

}  // namespace live_events
