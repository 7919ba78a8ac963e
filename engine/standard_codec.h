#pragma once
// The standard message codec: encodable values to bytes and back, in the toolkit's standard layout.
//
// Layout: one type byte, then the payload. Sizes (text bytes, list and map counts) take one byte for
// 0..253, 254 followed by a 16-bit size, or 255 followed by a 32-bit size. Doubles and the elements of
// the int32, int64, float32 and float64 lists are aligned to their own width, counted from the start of
// the whole message (padding bytes are written as zero and skipped on reading). Everything is
// little-endian. int64 scalars are not aligned.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

#include "engine/encodable_value.h"

namespace zt::engine {

// The type bytes of the standard layout.
enum class StandardTag : uint8_t {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    Uint8List = 8,
    Int32List = 9,
    Int64List = 10,
    Float64List = 11,
    List = 12,
    Map = 13,
    Float32List = 14,
};

class StandardMessageCodec {
public:
    // Lists and maps nested deeper than this are refused when decoding, so a hostile message cannot
    // exhaust the stack.
    static constexpr int kMaxDepth = 256;

    // The whole message for one value (a null value encodes as the single null byte).
    static QByteArray encodeMessage(const EncodableValue& value);

    // Decodes a whole message. An empty message is the null value (the messenger's "no message").
    // Malformed input (truncated, oversized declared sizes, unknown type bytes, nesting past
    // kMaxDepth, bytes left after the value) gives none and, when `error` is given, the reason.
    static std::optional<EncodableValue> decodeMessage(QByteArrayView message, QString* error = nullptr);

    // Appends one value to `out`; alignment is counted from the start of `out`.
    static void writeValue(QByteArray& out, const EncodableValue& value);
};

// Reads values one after another from a message; used by the method codec for calls and envelopes.
class StandardCodecReader {
public:
    explicit StandardCodecReader(QByteArrayView message) : data_(message) {}

    // Reads the next value. False on malformed input; error() then tells why, and the reader stays failed.
    bool readValue(EncodableValue& out);
    // Reads one raw byte (an envelope's kind). False at the end of the message.
    bool readByte(uint8_t& out);

    bool atEnd() const { return pos_ >= data_.size(); }
    qsizetype position() const { return pos_; }
    qsizetype remaining() const { return data_.size() - pos_; }
    const QString& error() const { return error_; }

private:
    bool readValue(EncodableValue& out, int depth);
    bool readSize(uint32_t& out);
    bool skipAlignment(int alignment);
    bool need(qsizetype bytes, const char* what);
    template <typename T>
    bool readScalar(T& out, const char* what);
    template <typename T>
    bool readTypedList(std::vector<T>& out, int alignment, const char* what);
    bool fail(const QString& message);

    QByteArrayView data_;
    qsizetype pos_ = 0;
    QString error_;
};

}  // namespace zt::engine
