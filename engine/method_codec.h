#pragma once
// The standard method codec: method calls and reply envelopes over the standard message codec.
//
// A call is the method name (a text value) followed by the argument value. A success envelope is the
// byte 0 followed by the result value; an error envelope is the byte 1 followed by the code (text), the
// message (text, or null when empty) and the details (any value). An empty reply means the handler does
// not implement the method.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

#include "engine/encodable_value.h"

namespace zt::engine {

struct MethodCall {
    QString method;
    EncodableValue arguments;

    friend bool operator==(const MethodCall&, const MethodCall&) = default;
};

// An error reply: a code for programs, a message for people, and optional details.
struct MethodError {
    QString code;
    QString message;
    EncodableValue details;

    friend bool operator==(const MethodError&, const MethodError&) = default;
};

// Codes of the errors the channels themselves report (handlers choose their own codes).
inline constexpr char kReplyDroppedCode[] = "reply_dropped";
inline constexpr char kMalformedReplyCode[] = "malformed_reply";
inline constexpr char kMalformedCallCode[] = "malformed_call";
inline constexpr char kHandlerFailedCode[] = "handler_failed";

// What a method call came back with, as its caller sees it.
struct MethodResponse {
    enum class Kind {
        Success,         // the handler answered with `value` (which may be null)
        Error,           // the handler (or the channel, see the codes above) reported `error`
        NotImplemented,  // a handler exists but does not implement the method
        Unavailable,     // nobody handles the channel on the other side (a mobile-only channel)
    };

    Kind kind = Kind::Success;
    EncodableValue value;
    MethodError error;

    static MethodResponse success(EncodableValue value = {}) { return {Kind::Success, std::move(value), {}}; }
    static MethodResponse failure(MethodError error) { return {Kind::Error, {}, std::move(error)}; }
    static MethodResponse notImplemented() { return {Kind::NotImplemented, {}, {}}; }
    static MethodResponse unavailable() { return {Kind::Unavailable, {}, {}}; }

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }

    friend bool operator==(const MethodResponse&, const MethodResponse&) = default;
};

class StandardMethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall& call);
    // None (and the reason in `error`) when the message is no well-formed call.
    static std::optional<MethodCall> decodeMethodCall(QByteArrayView message, QString* error = nullptr);

    static QByteArray encodeSuccessEnvelope(const EncodableValue& result = {});
    static QByteArray encodeErrorEnvelope(const MethodError& error);

    // Success, Error or (for an empty reply) NotImplemented; none when the envelope is malformed.
    static std::optional<MethodResponse> decodeEnvelope(QByteArrayView reply, QString* error = nullptr);
};

}  // namespace zt::engine
