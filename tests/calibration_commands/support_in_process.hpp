#pragma once
// The back end and command handler in this process, on the test printers, for tests that replace
// a part of the application or hold a dialog open.
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "main/command_handler.hpp"
#include "support/manual_session.hpp"
#include "support/test_host.hpp"

namespace calibration_support {

class InProcessBackend {
  public:
    explicit InProcessBackend(std::shared_ptr<platform::SystemDialogs> dialogs);
    ~InProcessBackend();  // stops the run time

    // Invokes as the front end does; the future holds the answer.
    std::future<app::CommandReply> invoke(const std::string& command,
                                          const manual::Json& arguments);
    // The value of an answer that must succeed within 60 s; a failure fails the test.
    manual::Json ok(const std::string& command, const manual::Json& arguments);
    std::string printer_id(const std::string& queue);

    const app::CommandContext& context() const { return context_; }
    const std::shared_ptr<app::Backend>& backend() const { return context_.backend; }
    platform::AsyncRuntime& runtime() const { return *context_.runtime; }

  private:
    testing_support::TempDir home_;
    app::CommandContext context_;
    std::optional<app::CommandHandler> handler_;
};

}  // namespace calibration_support
