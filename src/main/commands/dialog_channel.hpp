#pragma once
// A dialog's one answer, awaited without holding a thread: the dialog's callback sends it down a
// channel; a dialog that goes away unanswered sends the empty message as its callback is dropped.
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <optional>
#include <utility>

#include "platform/async_runtime.hpp"

namespace app {

template <class Message>
using DialogChannel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code,
                                                                         std::optional<Message>)>;

// Sends exactly one message: the answer, or the empty message as the last owner lets go.
template <class Message>
class OneShot {
  public:
    explicit OneShot(std::shared_ptr<DialogChannel<Message>> channel)
        : channel_(std::move(channel)) {}
    OneShot(const OneShot&) = delete;
    OneShot& operator=(const OneShot&) = delete;
    ~OneShot() {
        if (!sent_)
            channel_->try_send(boost::system::error_code{}, std::optional<Message>());
    }
    void send(Message message) {
        sent_ = true;
        channel_->try_send(boost::system::error_code{}, std::optional<Message>(std::move(message)));
    }

  private:
    std::shared_ptr<DialogChannel<Message>> channel_;
    bool sent_ = false;
};

// The dialog callback that sends its first answer, made into a message by `convert`; later
// answers of the same dialog are not its answer.
template <class Message, class Answer, class Convert>
auto send_first_answer(std::shared_ptr<DialogChannel<Message>> channel, Convert convert) {
    auto shot = std::make_shared<OneShot<Message>>(std::move(channel));
    return [shot, convert](Answer answer) mutable {
        if (!shot)
            return;
        shot->send(convert(std::move(answer)));
        shot.reset();
    };
}

// Opens the dialog through `open`, handing it the channel, and waits for the one message.
template <class Message, class Open>
platform::Task<std::optional<Message>> receive_answer(Open open) {
    auto executor = co_await boost::asio::this_coro::executor;
    auto channel = std::make_shared<DialogChannel<Message>>(executor, 1);
    open(channel);
    auto receiving = channel->async_receive(boost::asio::use_awaitable);
    co_return co_await std::move(receiving);
}

}  // namespace app
