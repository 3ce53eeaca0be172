/*
 * Stands in for a native engine: run() records each call with its payload and thread, then returns
 * whatever the test's function for that operation gives. Tests set answers and printers first, let
 * the code under test call the engine, and read the recorded calls afterwards. One mutex guards
 * answers, printers and calls, so tests and worker threads may use the object together.
 */
#pragma once
// An engine whose answers a test gives, per operation, and that keeps every call it was asked.
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "native/records/engine.hpp"

namespace testing_support {

class FakeEngine final : public native::Engine {
  public:
    struct Call {
        std::string operation;
        json::Tree payload;
        std::thread::id thread;
    };
    using Answer = std::function<Result<json::Tree>(const json::Tree& payload)>;

    // Without an answer for its operation, a call fails with "no answer for <operation>".
    void answer(const std::string& operation, Answer answer) {
        std::lock_guard hold(mutex_);
        answers_[operation] = std::move(answer);
    }
    void install(std::vector<native::Printer> printers) {
        std::lock_guard hold(mutex_);
        printers_ = std::move(printers);
    }

    std::vector<Call> calls() const {
        std::lock_guard hold(mutex_);
        return calls_;
    }
    std::vector<std::string> operations() const {
        std::vector<std::string> names;
        // Takes no lock itself: calls() locks and returns a copy, and locking the non-recursive
        // mutex twice would deadlock.
        for (const Call& call : calls())
            names.push_back(call.operation);
        return names;
    }

    Result<json::Tree> run(const std::filesystem::path& /*program*/, const std::string& operation,
                           json::Tree payload) override {
        Answer answer;
        {
            std::lock_guard hold(mutex_);
            // Recorded before the lookup, so a call that has no answer still shows up in calls().
            calls_.push_back(Call{operation, payload, std::this_thread::get_id()});
            const auto found = answers_.find(operation);
            if (found == answers_.end())
                return fail("no answer for " + operation);
            // Copied out so that the answer runs with the mutex released; an answer may block or
            // take long without holding up other calls or calls().
            answer = found->second;
        }
        return answer(payload);
    }

    Result<std::vector<native::Printer>> printers() override {
        std::lock_guard hold(mutex_);
        return printers_;
    }

    Result<std::string> printer_identity(const std::string& name) override {
        return "windows::" + name;
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<native::Printer> printers_;
    std::vector<Call> calls_;
};

}  // namespace testing_support
