/*
 * Finds out which account's local files to read. The session is restored in a blocking job, the
 * resulting view must hold a profile, and that profile's id becomes the connection's account, from
 * which root builds the folder path.
 */
#include <utility>

#include "live_events/connection.hpp"
#include "live_events/folders.hpp"
#include "live_events/local_account.hpp"

namespace live_events {

namespace {

// A blocking job's own answer, kept apart from the job failing by throwing.
struct SessionAnswer {
    Result<auth::View> view;
};

}  // namespace

platform::Task<Result<std::uint64_t>> local_account(platform::AsyncRuntime& runtime,
                                                    std::shared_ptr<auth::Runtime> auth,
                                                    std::string signed_out) {
    // The job takes over the shared pointer, which keeps the auth runtime alive for as long as the
    // job exists.
    auto job = [auth = std::move(auth)] { return SessionAnswer{auth->restore(false)}; };
    auto restoring = platform::run_blocking(runtime, std::move(job));
    Result<SessionAnswer> session = co_await std::move(restoring);
    // The checks go from the outside in, and each makes the next dereference valid: the job
    // failed, the restore failed, the view carries an error, or nobody is signed in.
    if (!session)
        co_return fail("Account operation was interrupted.");
    if (!session->view)
        co_return fail(std::move(session->view).error());
    if (session->view->error)
        co_return fail(*session->view->error);
    if (!session->view->profile)
        co_return fail(std::move(signed_out));
    co_return session->view->profile->id;
}

platform::Task<Result<Connection>> Connection::local(platform::AsyncRuntime& runtime,
                                                     std::shared_ptr<auth::Runtime> auth,
                                                     events_api::Source source) {
    if (Status allowed = ensure_source(source); !allowed)
        co_return fail(std::move(allowed).error());
    auto finding = local_account(runtime, auth, "Sign in to view local history.");
    CO_TRY(account, finding);
    co_return Connection{*account, std::move(auth), source};
}

std::filesystem::path Connection::root(const std::filesystem::path& data_dir) const {
    // A missing account would read as 0 and name the folder "account-0", which is why the
    // connection must have one.
    return account_folder(data_dir, account.value_or(0));
}

}  // namespace live_events
