/*
 * Carries event streams over a binary messenger for both ends. A "listen" call makes the serving
 * end create a sink, and what is posted to that sink goes back on the same channel name to the
 * message handler the listener installed before calling. The lambdas hold shared state objects
 * instead of the channel, so one that outlives its channel finds a cleared active flag and does
 * nothing. The flags, apart from the atomic ended, belong to the UI thread.
 */
#include "engine/event_channel.h"

#include <atomic>

#include "engine/engine_log.h"
#include "libs/async/ui_thread.h"

namespace zt::engine {

namespace detail {

struct SinkState {
    QPointer<BinaryMessenger> messenger;  // read on the UI thread only
    QString channel;
    bool active = true;              // UI thread only: the listen this sink belongs to still runs
    std::atomic<bool> ended{false};  // any thread: endOfStream() was called
};

struct StreamState {
    StreamHandler handler;
    std::shared_ptr<SinkState> sink;  // the running stream's sink, null while nobody listens

    // The application may still hold the EventSink, and posted messages hold the state too, so the
    // flag is cleared before this reference is let go.
    void stopSink() {
        if (sink) {
            sink->active = false;
            sink.reset();
        }
    }
};

// Shared by the channel, its message handler and the pending reply to "listen"; once active is
// false, none of them acts for this listen again.
struct ListenState {
    EventCallbacks callbacks;
    bool active = true;
};

}  // namespace detail

namespace {

const QString kListen = QStringLiteral("listen");
const QString kCancel = QStringLiteral("cancel");

}  // namespace

EventSink::~EventSink() = default;

void EventSink::success(const EncodableValue& event) {
    post(StandardMethodCodec::encodeSuccessEnvelope(event), false);
}

void EventSink::error(const QString& code, const QString& message, const EncodableValue& details) {
    post(StandardMethodCodec::encodeErrorEnvelope(MethodError{code, message, details}), false);
}

void EventSink::endOfStream() {
    post(QByteArray(), true);
}

void EventSink::post(QByteArray message, bool last) {
    // The exchange lets one endOfStream() through even when several threads call it. An event that
    // passes the load just before another thread ends the stream may be queued behind the end; the
    // active check below then drops it.
    if (last ? state_->ended.exchange(true) : state_->ended.load()) {
        return;
    }
    // The lambda keeps the state alive, not the sink, so events posted just before the EventSink
    // is destroyed are still sent.
    async::postToUiThread([state = state_, message = std::move(message), last] {
        if (!state->active || !state->messenger) {
            return;
        }
        state->messenger->send(state->channel, message);
        if (last) {
            // StreamState keeps its sink pointer here, so the "cancel" a listener sends on
            // receiving the end still finds a stream and runs onCancel.
            state->active = false;
        }
    });
}

// Members are initialised in the order the class declares them: name_ copies the string before
// calls_ moves it away, so those two fields must keep their order.
EventChannel::EventChannel(BinaryMessenger* messenger, QString name)
    : messenger_(messenger), name_(name), calls_(messenger, std::move(name)) {}

EventChannel::~EventChannel() {
    if (stream_) {
        stream_->stopSink();
    }
    if (listener_) {
        listener_->active = false;
    }
    if (messenger_ && handlerId_ != 0) {
        messenger_->removeMessageHandler(name_, handlerId_);
    }
}

void EventChannel::setStreamHandler(StreamHandler handler) {
    ZT_ASSERT_UI_THREAD();
    if (stream_) {
        // Replacing the handler silences the running stream without calling its onCancel or
        // sending the listener an end.
        stream_->stopSink();
        stream_.reset();
    }
    if (!messenger_) {
        return;
    }
    if (!handler.onListen) {
        messenger_->removeMessageHandler(name_, handlerId_);
        handlerId_ = 0;
        return;
    }
    auto stream = std::make_shared<detail::StreamState>();
    stream->handler = std::move(handler);
    stream_ = stream;
    // The handler captures copies and a guarded pointer rather than this, so it never reaches into
    // the EventChannel.
    QPointer<BinaryMessenger> messenger = messenger_;
    handlerId_ = messenger_->setMessageHandler(name_, [stream, messenger, name = name_](
                                                          const QByteArray& message, MessageReply reply) {
        QString error;
        auto call = StandardMethodCodec::decodeMethodCall(message, &error);
        if (!call) {
            qCWarning(lcEngine) << "malformed stream call on" << name << ":" << error;
            reply.send(StandardMethodCodec::encodeErrorEnvelope(
                MethodError{QString::fromLatin1(kMalformedCallCode), error, {}}));
            return;
        }
        // Capturing reply by reference is fine because answer is called only before the handler
        // returns.
        auto answer = [&reply](const std::optional<MethodError>& refusal) {
            reply.send(refusal ? StandardMethodCodec::encodeErrorEnvelope(*refusal)
                               : StandardMethodCodec::encodeSuccessEnvelope());
        };
        if (call->method == kListen) {
            if (stream->sink) {
                // A new listen replaces the running stream, as if it had been cancelled.
                stream->stopSink();
                if (stream->handler.onCancel) {
                    stream->handler.onCancel(EncodableValue());
                }
            }
            auto sink = std::make_shared<detail::SinkState>();
            sink->messenger = messenger;
            sink->channel = name;
            // Recorded before onListen runs, so that anything stopping the stream from within the
            // callback reaches this sink.
            stream->sink = sink;
            auto refusal =
                stream->handler.onListen(call->arguments, std::unique_ptr<EventSink>(new EventSink(sink)));
            // onListen may have led to another listen in the meantime; comparing the sinks keeps a
            // late refusal from stopping that newer stream.
            if (refusal && stream->sink == sink) {
                stream->stopSink();
            }
            answer(refusal);
        } else if (call->method == kCancel) {
            if (!stream->sink) {
                answer(
                    MethodError{QStringLiteral("error"), QStringLiteral("No active stream to cancel"), {}});
                return;
            }
            // Stopping first means events posted from inside onCancel are dropped. A refusal by
            // onCancel is passed on to the caller, but the stream stays stopped.
            stream->stopSink();
            answer(stream->handler.onCancel ? stream->handler.onCancel(call->arguments) : std::nullopt);
        } else {
            reply.send(QByteArray());
        }
    });
}

// This is a plain function returning a task, not a coroutine: the handler is installed and
// "listen" is sent at once, even if the caller awaits the task later.
QCoro::Task<MethodResponse> EventChannel::listen(const EncodableValue& arguments, EventCallbacks callbacks) {
    ZT_ASSERT_UI_THREAD();
    removeListener();
    auto slot = std::make_shared<detail::ResponseSlot>();
    if (!messenger_) {
        calls_.invoke(kListen, arguments,
                      [slot](const MethodResponse& response) { slot->complete(response); });
        return detail::awaitResponse(std::move(slot));
    }
    auto listener = std::make_shared<detail::ListenState>();
    listener->callbacks = std::move(callbacks);
    listener_ = listener;
    QPointer<BinaryMessenger> messenger = messenger_;
    const QString name = name_;
    // The handler must know its own id to remove itself, but the id exists only once
    // setMessageHandler returns; the shared cell starts at 0 and is filled then.
    auto id = std::make_shared<BinaryMessenger::HandlerId>(0);
    *id = messenger_->setMessageHandler(
        name_, [listener, messenger, name, id](const QByteArray& message, MessageReply) {
            if (!listener->active) {
                return;
            }
            const auto& callbacks = listener->callbacks;
            if (message.isEmpty()) {
                // End of stream: the listener is done, and tells the serving side so, as a cancel would.
                listener->active = false;
                if (messenger) {
                    messenger->removeMessageHandler(name, *id);
                    // A temporary channel sends the call because the lambda has no access to
                    // calls_. It installs no handler, so destroying it right away removes nothing.
                    MethodChannel(messenger, name).send(kCancel);
                }
                if (callbacks.onEnd) {
                    callbacks.onEnd();
                }
                return;
            }
            QString error;
            auto event = StandardMethodCodec::decodeEnvelope(message, &error);
            // A bad event is reported but does not end the stream; later events still arrive.
            if (!event || event->kind == MethodResponse::Kind::NotImplemented) {
                qCWarning(lcEngine) << "malformed event on" << name << ":" << error;
                if (callbacks.onError) {
                    callbacks.onError(MethodError{QString::fromLatin1(kMalformedReplyCode), error, {}});
                }
            } else if (event->isError()) {
                if (callbacks.onError) {
                    callbacks.onError(event->error);
                }
            } else if (callbacks.onEvent) {
                callbacks.onEvent(event->value);
            }
        });
    handlerId_ = *id;
    calls_.invoke(kListen, arguments, [slot, listener, messenger, name, id](const MethodResponse& response) {
        // If a newer listen or a cancel came first, this listener is already inactive, and the
        // late failure leaves the current handler alone.
        if (!response.isSuccess() && listener->active) {
            listener->active = false;
            if (messenger) {
                messenger->removeMessageHandler(name, *id);
            }
        }
        slot->complete(response);
    });
    return detail::awaitResponse(std::move(slot));
}

QCoro::Task<MethodResponse> EventChannel::cancel(const EncodableValue& arguments) {
    ZT_ASSERT_UI_THREAD();
    // The handler goes before the call does, so events that arrive while the reply is pending are
    // not delivered.
    removeListener();
    return calls_.invoke(kCancel, arguments);
}

// True from the moment listen() installs its handler, before the serving side has replied.
bool EventChannel::isListening() const {
    return listener_ && listener_->active;
}

void EventChannel::removeListener() {
    if (listener_) {
        listener_->active = false;
        listener_.reset();
        if (messenger_ && handlerId_ != 0) {
            messenger_->removeMessageHandler(name_, handlerId_);
        }
        handlerId_ = 0;
    }
}

}  // namespace zt::engine
