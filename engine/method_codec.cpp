/*
 * Writes method calls and reply envelopes as a run of standard codec values in one buffer, and
 * reads them back. The decoders walk the message front to back through a StandardCodecReader and
 * refuse it when bytes are left over. Failure is an empty optional, with the reason passed out
 * through failWith, so a caller can tell a refused message from a decoded one.
 */
#include "engine/method_codec.h"

#include "engine/standard_codec.h"

namespace zt::engine {

namespace {

constexpr uint8_t kSuccessEnvelope = 0;
constexpr uint8_t kErrorEnvelope = 1;

// T appears only in the return type, so callers have to name it. A null error means the caller
// does not want the reason.
template <typename T>
std::optional<T> failWith(QString* error, const QString& reason) {
    if (error) {
        *error = reason;
    }
    return std::nullopt;
}

QString trailingBytes(const StandardCodecReader& reader) {
    return QStringLiteral("%1 bytes left after the value at offset %2")
        .arg(reader.remaining())
        .arg(reader.position());
}

}  // namespace

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
    QByteArray out;
    StandardMessageCodec::writeValue(out, EncodableValue(call.method));
    // Appended to the same buffer as the name, because padding inside the arguments is counted
    // from the start of the message.
    StandardMessageCodec::writeValue(out, call.arguments);
    return out;
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(QByteArrayView message, QString* error) {
    StandardCodecReader reader(message);
    EncodableValue name;
    if (!reader.readValue(name)) {
        return failWith<MethodCall>(error, reader.error());
    }
    if (!name.is<QString>()) {
        return failWith<MethodCall>(error,
                                    QStringLiteral("the method name is %1, not a text").arg(describe(name)));
    }
    MethodCall call{*name.getIf<QString>(), {}};
    // A message that ends after the name is accepted and leaves the arguments null.
    if (!reader.atEnd() && !reader.readValue(call.arguments)) {
        return failWith<MethodCall>(error, reader.error());
    }
    if (!reader.atEnd()) {
        return failWith<MethodCall>(error, trailingBytes(reader));
    }
    return call;
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& result) {
    QByteArray out;
    out.append(char(kSuccessEnvelope));
    // The kind byte counts towards alignment: for a double the tag sits at offset 1 and padding
    // fills 2 to 7, so the number starts at 8.
    StandardMessageCodec::writeValue(out, result);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const MethodError& error) {
    QByteArray out;
    out.append(char(kErrorEnvelope));
    StandardMessageCodec::writeValue(out, EncodableValue(error.code));
    StandardMessageCodec::writeValue(
        out, error.message.isEmpty() ? EncodableValue() : EncodableValue(error.message));
    StandardMessageCodec::writeValue(out, error.details);
    return out;
}

std::optional<MethodResponse> StandardMethodCodec::decodeEnvelope(QByteArrayView reply, QString* error) {
    if (reply.isEmpty()) {
        return MethodResponse::notImplemented();
    }
    StandardCodecReader reader(reply);
    uint8_t kind = 0;
    // The result can be ignored, since a non-empty reply has this byte.
    reader.readByte(kind);
    if (kind == kSuccessEnvelope) {
        EncodableValue value;
        if (!reader.readValue(value)) {
            return failWith<MethodResponse>(error, reader.error());
        }
        if (!reader.atEnd()) {
            return failWith<MethodResponse>(error, trailingBytes(reader));
        }
        return MethodResponse::success(std::move(value));
    }
    if (kind == kErrorEnvelope) {
        EncodableValue code;
        EncodableValue message;
        EncodableValue details;
        if (!reader.readValue(code) || !reader.readValue(message) || !reader.readValue(details)) {
            return failWith<MethodResponse>(error, reader.error());
        }
        // Checked before the getIf results are used below: the code is dereferenced
        // unconditionally, while a null message yields no text pointer.
        if (!code.is<QString>() || !(message.isNull() || message.is<QString>())) {
            return failWith<MethodResponse>(error,
                                            QStringLiteral("error envelope with code %1 and message %2")
                                                .arg(describe(code), describe(message)));
        }
        if (!reader.atEnd()) {
            return failWith<MethodResponse>(error, trailingBytes(reader));
        }
        const QString* text = message.getIf<QString>();
        return MethodResponse::failure(
            MethodError{*code.getIf<QString>(), text ? *text : QString(), std::move(details)});
    }
    return failWith<MethodResponse>(error, QStringLiteral("unknown envelope kind %1").arg(kind));
}

}  // namespace zt::engine
