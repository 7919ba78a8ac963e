#pragma once
// Method calls on a named channel, encoded with the standard method codec.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <coroutine>
#include <functional>
#include <optional>

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/method_codec.h"

namespace zt::engine {

// The handler's answer to one call. Copies share one answer; answer once, on the UI thread. A result
// released unanswered reaches the caller as the error kReplyDroppedCode.
class MethodResult {
public:
    explicit MethodResult(MessageReply reply) : reply_(std::move(reply)) {}

    void success(const EncodableValue& result = {}) const;
    void error(const QString& code, const QString& message = {}, const EncodableValue& details = {}) const;
    void error(const MethodError& error) const;
    void notImplemented() const;
    bool isAnswered() const { return reply_.isAnswered(); }

private:
    MessageReply reply_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;
using MethodResponseCallback = std::function<void(const MethodResponse& response)>;

// What a messenger outcome means for a method call: an answered envelope (an empty one is
// NotImplemented), Unavailable when nobody serves the channel, an error when the reply was dropped or
// the envelope is malformed.
MethodResponse methodResponseFrom(const BinaryResponse& response);

namespace detail {
// A slot that a callback fills and a coroutine awaits (resumed on the UI thread, on a later turn).
struct ResponseSlot {
    std::optional<MethodResponse> response;
    std::coroutine_handle<> waiting;

    void complete(const MethodResponse& value);
};
QCoro::Task<MethodResponse> awaitResponse(std::shared_ptr<ResponseSlot> slot);
}  // namespace detail

// A named method channel on one end of the messenger. It keeps a guarded pointer to the messenger:
// once the messenger is gone, calls answer Unavailable and handlers can no longer be set.
class MethodChannel {
public:
    MethodChannel(BinaryMessenger* messenger, QString name);
    // Removes the handler this channel installed, unless another has replaced it since.
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const QString& name() const { return name_; }

    // Installs the handler of incoming calls (an empty handler removes it). A malformed call is
    // answered with the error kMalformedCallCode without reaching the handler; an exception that
    // escapes the handler is answered with kHandlerFailedCode.
    void setMethodCallHandler(MethodCallHandler handler);

    // Calls `method` on the other end. The coroutine completes on a later turn. Nothing of this
    // channel object is touched after the call is sent, so the channel may be destroyed meanwhile.
    QCoro::Task<MethodResponse> invoke(const QString& method, const EncodableValue& arguments = {}) const;
    // The same with a callback, for code that is not a coroutine.
    void invoke(const QString& method, const EncodableValue& arguments,
                MethodResponseCallback onResponse) const;
    // Sends a call without waiting for (or wanting) the reply.
    void send(const QString& method, const EncodableValue& arguments = {}) const;

private:
    QPointer<BinaryMessenger> messenger_;
    QString name_;
    BinaryMessenger::HandlerId handlerId_ = 0;
};

}  // namespace zt::engine
