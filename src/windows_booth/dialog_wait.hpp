#pragma once
// Waiting on the blocking pool for the one answer of a system dialog.
#include <future>
#include <memory>
#include <utility>

#include "platform/result.hpp"

namespace windows_booth {

// Opens a dialog through `open`, which hands it the callback, and waits for its answer.
template <class Answer, class Open>
Answer wait_for_dialog(Open open) {
    auto answer = std::make_shared<std::promise<Answer>>();
    std::future<Answer> given = answer->get_future();
    open([answer](Answer chosen) { answer->set_value(std::move(chosen)); });
    try {
        return given.get();
    } catch (const std::future_error& error) {
        // The dialog went away without an answer.
        return fail(error.what());
    }
}

}  // namespace windows_booth
