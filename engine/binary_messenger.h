#pragma once
// Named channels that carry bytes between the application and the native side (host and plug-ins).
//
// Rules every endpoint keeps:
// - Everything runs on the UI thread (asserted in debug builds); only a MessageReply may be released
//   on another thread.
// - A message reaches its handler on a later turn of the event loop, never inside send(), and a reply
//   reaches the sender on a later turn too, never inside the answering handler. A handler may so tear
//   down its sender's objects without pulling the floor from under the sender.
// - Messages on an endpoint are delivered in the order they were sent.
// - The sender learns whether a handler answered, whether no handler exists for the channel (the
//   channel is not served on this platform), or whether the handler dropped the reply unanswered.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace zt::engine {

namespace detail {
struct ReplyState;
struct LinkCore;
}  // namespace detail

// What a sent message came back with.
struct BinaryResponse {
    enum class Status {
        Answered,   // the handler answered with `message` (an empty message is a valid answer)
        NoHandler,  // nobody handles the channel on the other side
        Dropped,    // the handler released its reply without answering
    };

    Status status = Status::Answered;
    QByteArray message;

    friend bool operator==(const BinaryResponse&, const BinaryResponse&) = default;
};

using BinaryReply = std::function<void(const BinaryResponse& response)>;

// The handler's side of one message: answer it once with send(). Copies share one answer; when the last
// copy goes away unanswered the sender gets Dropped. A second answer is ignored (and logged).
class MessageReply {
public:
    MessageReply() = default;

    // Answers the message; must run on the UI thread.
    void send(const QByteArray& reply = {}) const;
    bool isAnswered() const;

private:
    friend class MessengerLink;
    explicit MessageReply(std::shared_ptr<detail::ReplyState> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::ReplyState> state_;
};

using BinaryMessageHandler = std::function<void(const QByteArray& message, MessageReply reply)>;

// One end of the channels. The application holds one end, the host and its plug-ins the other; a
// message sent on one end reaches the handler that the other end set for the channel.
class BinaryMessenger : public QObject {
public:
    using HandlerId = quint64;

    // Sends `message` on `channel`; `reply` (optional) gets the outcome on a later turn.
    virtual void send(const QString& channel, const QByteArray& message, BinaryReply reply = {}) = 0;

    // Installs the handler of `channel` on this end, replacing any earlier one, and returns an id that
    // removeMessageHandler() takes. An empty handler removes the channel's handler and returns 0.
    virtual HandlerId setMessageHandler(const QString& channel, BinaryMessageHandler handler) = 0;

    // Removes the handler of `channel` if it is still the one installed under `id`, so that an owner
    // going away cannot remove a handler someone else installed since.
    virtual void removeMessageHandler(const QString& channel, HandlerId id) = 0;
};

// The two linked ends: what one end sends, the other end's handlers receive. After the link is
// destroyed nothing more is delivered on either end, replies included.
class MessengerLink {
public:
    MessengerLink();
    ~MessengerLink();
    MessengerLink(const MessengerLink&) = delete;
    MessengerLink& operator=(const MessengerLink&) = delete;

    // The host's and the plug-ins' end.
    BinaryMessenger& platform();
    // The application's end.
    BinaryMessenger& app();

private:
    class Endpoint;
    static MessageReply makeReply(BinaryReply callback, std::weak_ptr<detail::LinkCore> link);

    std::shared_ptr<detail::LinkCore> core_;
    std::unique_ptr<Endpoint> platform_;
    std::unique_ptr<Endpoint> app_;
};

}  // namespace zt::engine
