#pragma once
// The one error-value type of the back end: a value, or the user-facing text of why there is none.
#include <string>
#include <utility>
#include <variant>

struct Error {
    std::string text;
};

inline Error fail(std::string text) {
    return Error{std::move(text)};
}

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T take() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const& { return std::get<1>(state_).text; }
    std::string error() && { return std::move(std::get<1>(state_).text); }

  private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error.text)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    void take() && {}

    const std::string& error() const& { return error_; }
    std::string error() && { return std::move(error_); }

  private:
    std::string error_;
    bool failed_ = false;
};

using Status = Result<void>;

// Passes a failure up unchanged; otherwise yields the value (GNU statement expression, g++ and
// clang).
#define TRY(...)                                            \
    ({                                                      \
        auto&& try_result_ = (__VA_ARGS__);                 \
        if (!try_result_)                                   \
            return ::Error{std::move(try_result_).error()}; \
        std::move(try_result_).take();                      \
    })
