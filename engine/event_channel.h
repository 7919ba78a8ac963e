#pragma once
// Event streams on a named channel, in the toolkit's protocol: the listener calls "listen" and
// "cancel" on the channel with the standard method codec; the serving side sends each event back on the
// same channel name as a success envelope, an error as an error envelope, and the end of the stream as
// an empty message.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/method_channel.h"
#include "engine/method_codec.h"

namespace zt::engine {

namespace detail {
struct SinkState;
struct StreamState;
struct ListenState;
}  // namespace detail

// Where the serving side puts the events of one listen. Callable from any thread: each event is
// encoded on the calling thread and sent on the UI thread, in the order of the calls. After
// endOfStream(), or once the listener cancelled or listened anew, further events are dropped.
class EventSink {
public:
    ~EventSink();
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    void success(const EncodableValue& event = {});
    void error(const QString& code, const QString& message = {}, const EncodableValue& details = {});
    void endOfStream();

private:
    friend class EventChannel;
    explicit EventSink(std::shared_ptr<detail::SinkState> state) : state_(std::move(state)) {}
    void post(QByteArray message, bool last);

    std::shared_ptr<detail::SinkState> state_;
};

// The serving side's handler. onListen receives the sink to keep; either callback may refuse with an
// error, which the listener gets as the reply to its "listen" or "cancel".
struct StreamHandler {
    std::function<std::optional<MethodError>(const EncodableValue& arguments,
                                             std::unique_ptr<EventSink> sink)>
        onListen;
    std::function<std::optional<MethodError>(const EncodableValue& arguments)> onCancel;
};

// The listening side's callbacks, all called on the UI thread.
struct EventCallbacks {
    std::function<void(const EncodableValue& event)> onEvent;
    std::function<void(const MethodError& error)> onError;
    std::function<void()> onEnd;
};

// One event channel on one end of the messenger. An object either serves (setStreamHandler, on the
// native end) or listens (listen/cancel, on the application end).
class EventChannel {
public:
    EventChannel(BinaryMessenger* messenger, QString name);
    // Removes what this object installed; a sink it handed out goes quiet.
    ~EventChannel();
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    const QString& name() const { return name_; }

    // Serving side. A second "listen" while listening first cancels the running stream (its sink goes
    // quiet and onCancel runs); "cancel" without a running stream is refused with an error. A handler
    // without onListen removes the serving side.
    void setStreamHandler(StreamHandler handler);

    // Listening side: starts receiving events and sends "listen". The callbacks are in place before
    // the call goes out; the task completes with the reply to "listen". When that reply is no success
    // (Unavailable: nobody serves the channel), the listener is removed again. Listening anew replaces
    // the earlier callbacks.
    QCoro::Task<MethodResponse> listen(const EncodableValue& arguments, EventCallbacks callbacks);
    // Stops receiving events at once and sends "cancel"; completes with its reply.
    QCoro::Task<MethodResponse> cancel(const EncodableValue& arguments = {});
    bool isListening() const;

private:
    void removeListener();

    QPointer<BinaryMessenger> messenger_;
    QString name_;
    MethodChannel calls_;
    BinaryMessenger::HandlerId handlerId_ = 0;
    std::shared_ptr<detail::StreamState> stream_;
    std::shared_ptr<detail::ListenState> listener_;
};

}  // namespace zt::engine
