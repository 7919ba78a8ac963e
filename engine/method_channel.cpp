/*
 * Turns method calls into binary messages and their replies back into responses. invoke() encodes
 * a call and hands the messenger a reply function that maps the outcome through
 * methodResponseFrom; the coroutine form is built on the callback form, with a shared slot between
 * the callback and the awaiting coroutine. On the other end, the installed handler decodes the
 * message and gives the application a MethodResult to answer with.
 */
#include "engine/method_channel.h"

#include <exception>

#include "engine/engine_log.h"
#include "libs/async/ui_thread.h"

namespace zt::engine {

void MethodResult::success(const EncodableValue& result) const {
    reply_.send(StandardMethodCodec::encodeSuccessEnvelope(result));
}

void MethodResult::error(const QString& code, const QString& message, const EncodableValue& details) const {
    error(MethodError{code, message, details});
}

void MethodResult::error(const MethodError& error) const {
    reply_.send(StandardMethodCodec::encodeErrorEnvelope(error));
}

void MethodResult::notImplemented() const {
    // An empty message stands for "not implemented", which sets it apart from a success envelope
    // carrying a null value.
    reply_.send(QByteArray());
}

MethodResponse methodResponseFrom(const BinaryResponse& response) {
    switch (response.status) {
        case BinaryResponse::Status::NoHandler:
            return MethodResponse::unavailable();
        case BinaryResponse::Status::Dropped:
            return MethodResponse::failure(
                MethodError{QString::fromLatin1(kReplyDroppedCode),
                            QStringLiteral("the handler dropped the reply unanswered"),
                            {}});
        // Only an answered call carries an envelope to decode, so it alone goes on past the
        // switch.
        case BinaryResponse::Status::Answered:
            break;
    }
    QString error;
    if (auto decoded = StandardMethodCodec::decodeEnvelope(response.message, &error)) {
        return std::move(*decoded);
    }
    qCWarning(lcEngine) << "malformed reply envelope:" << error;
    return MethodResponse::failure(MethodError{QString::fromLatin1(kMalformedReplyCode), error, {}});
}

namespace detail {

// Works in either order. If the response comes first, waiting is null and a later await finds the
// value ready; if the coroutine waits already, it is resumed here. The value is stored before
// resuming because await_resume reads it, and the handle is cleared first so that it cannot be
// resumed twice.
void ResponseSlot::complete(const MethodResponse& value) {
    response = value;
    if (auto handle = std::exchange(waiting, {})) {
        handle.resume();
    }
}

namespace {
struct ResponseAwaiter {
    std::shared_ptr<ResponseSlot> slot;

    bool await_ready() const noexcept { return slot->response.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { slot->waiting = handle; }
    // Moves the response out, so a slot serves a single await.
    MethodResponse await_resume() { return std::move(*slot->response); }
};
}  // namespace

// The slot is taken by value and moved into the awaiter in the coroutine frame, which keeps it
// alive until the response arrives.
QCoro::Task<MethodResponse> awaitResponse(std::shared_ptr<ResponseSlot> slot) {
    // A named awaiter: GCC 12 destroys a braced temporary inside co_await twice.
    ResponseAwaiter awaiter{std::move(slot)};
    co_return co_await awaiter;
}

}  // namespace detail

MethodChannel::MethodChannel(BinaryMessenger* messenger, QString name)
    : messenger_(messenger), name_(std::move(name)) {}

MethodChannel::~MethodChannel() {
    // An id of 0 means that this channel has no handler installed.
    if (messenger_ && handlerId_ != 0) {
        messenger_->removeMessageHandler(name_, handlerId_);
    }
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
    ZT_ASSERT_UI_THREAD();
    if (!messenger_) {
        return;
    }
    if (!handler) {
        messenger_->removeMessageHandler(name_, handlerId_);
        handlerId_ = 0;
        return;
    }
    handlerId_ = messenger_->setMessageHandler(
        name_, [handler = std::move(handler), name = name_](const QByteArray& message, MessageReply reply) {
            QString error;
            auto call = StandardMethodCodec::decodeMethodCall(message, &error);
            if (!call) {
                qCWarning(lcEngine) << "malformed call on" << name << ":" << error;
                reply.send(StandardMethodCodec::encodeErrorEnvelope(
                    MethodError{QString::fromLatin1(kMalformedCallCode), error, {}}));
                return;
            }
            // The handler receives a copy that shares this reply, so isAnswered() below also sees
            // an answer given through the copy.
            MethodResult result(std::move(reply));
            try {
                handler(*call, result);
            } catch (const std::exception& e) {
                // No exception crosses a channel: the caller gets an error reply instead.
                qCWarning(lcEngine) << "handler of" << name << call->method << "failed:" << e.what();
                // The handler may have answered before it threw, and a call takes only one answer;
                // in that case the exception is just logged.
                if (!result.isAnswered()) {
                    result.error(QString::fromLatin1(kHandlerFailedCode), QString::fromUtf8(e.what()));
                }
            }
        });
}

void MethodChannel::invoke(const QString& method, const EncodableValue& arguments,
                           MethodResponseCallback onResponse) const {
    ZT_ASSERT_UI_THREAD();
    if (!messenger_) {
        // Posted rather than called directly, so the callback does not run inside invoke() and
        // callers see the same order as with a real reply.
        async::postToUiThread([onResponse = std::move(onResponse)] {
            if (onResponse) {
                onResponse(MethodResponse::unavailable());
            }
        });
        return;
    }
    // Stays empty when there is no callback, which tells the messenger that nobody wants the
    // reply.
    BinaryReply reply;
    if (onResponse) {
        reply = [onResponse = std::move(onResponse)](const BinaryResponse& response) {
            onResponse(methodResponseFrom(response));
        };
    }
    messenger_->send(name_, StandardMethodCodec::encodeMethodCall(MethodCall{method, arguments}),
                     std::move(reply));
}

QCoro::Task<MethodResponse> MethodChannel::invoke(const QString& method,
                                                  const EncodableValue& arguments) const {
    auto slot = std::make_shared<detail::ResponseSlot>();
    // The call goes out here, before the task is awaited. The callback holds the slot and not the
    // channel, so a reply can complete it after the channel is gone.
    invoke(method, arguments, [slot](const MethodResponse& response) { slot->complete(response); });
    return detail::awaitResponse(std::move(slot));
}

void MethodChannel::send(const QString& method, const EncodableValue& arguments) const {
    // The typed empty callback selects the overload without a task, so no slot or coroutine is
    // created.
    invoke(method, arguments, MethodResponseCallback());
}

}  // namespace zt::engine
