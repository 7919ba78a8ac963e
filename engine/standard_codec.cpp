/*
 * Converts between EncodableValue trees and bytes: a value is a tag byte followed by its payload,
 * and lists and maps hold further values written the same way. writeValue recurses over the
 * variant and appends to one buffer. StandardCodecReader mirrors it with a position that moves
 * forward through the message, checking the bytes left before it reads. Padding is counted from
 * the first byte of the message on both sides, so writer and reader have to start at the same
 * place. The first read error sticks and ends further reading.
 */
#include "engine/standard_codec.h"

#include <QStringEncoder>
#include <QtEndian>
#include <cstring>

namespace zt::engine {

namespace {

template <typename T>
void appendLittleEndian(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, qsizetype(sizeof(T)));
}

void appendTag(QByteArray& out, StandardTag tag) {
    out.append(char(tag));
}

// Sizes up to 253 take one byte; 254 and 255 are markers for a 16-bit or 32-bit size that follows.
// So 253 is fd, 254 is fe fe 00 and 300 is fe 2c 01.
void appendSize(QByteArray& out, size_t size) {
    if (size < 254) {
        out.append(char(size));
    } else if (size <= 0xffff) {
        out.append(char(254));
        appendLittleEndian(out, quint16(size));
    } else {
        out.append(char(255));
        appendLittleEndian(out, quint32(size));
    }
}

// Counts from the start of out, so the buffer must hold this message alone and from its first
// byte. At size 10 with alignment 8, mod is 2 and six zeros bring it to 16.
void appendAlignment(QByteArray& out, int alignment) {
    const auto mod = out.size() % alignment;
    if (mod != 0) {
        out.append(alignment - mod, '\0');
    }
}

// Text as its size and UTF-8 bytes, converted through one reused buffer instead of a fresh array per text.
void appendUtf8(QByteArray& out, const QString& text) {
    // Per thread, so concurrent encoders do not share the buffer; it grows when a longer text
    // needs it and is not shrunk.
    thread_local QByteArray scratch;
    // Stateless keeps half a surrogate pair at the end of one text from leaking into the next.
    thread_local QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // One UTF-16 unit gives at most three UTF-8 bytes; a surrogate pair gives four for its two
    // units, which is less.
    const qsizetype worstCase = text.size() * 3;
    if (scratch.size() < worstCase) {
        scratch.resize(worstCase);
    }
    const char* end = encoder.appendToBuffer(scratch.data(), text);
    const qsizetype length = end - scratch.constData();
    // The size counts UTF-8 bytes, not characters, so it is known only after converting: a euro
    // sign is one character of size 3.
    appendSize(out, size_t(length));
    out.append(scratch.constData(), length);
}

template <typename T>
void appendTypedList(QByteArray& out, StandardTag tag, const std::vector<T>& list) {
    appendTag(out, tag);
    appendSize(out, list.size());
    // The padding follows the size, for an empty list too. Three int32 at the start of a message
    // have the tag at 0, the size at 1, padding at 2 and 3, and elements from 4 to 15.
    appendAlignment(out, int(sizeof(T)));
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        out.append(reinterpret_cast<const char*>(list.data()), qsizetype(list.size() * sizeof(T)));
    } else {
        for (T v : list) {
            appendLittleEndian(out, v);
        }
    }
}

}  // namespace

// Appends after what out already holds, so callers can put several values in one message. The
// branch is chosen at compile time from the type held by the variant, and containers come back
// here for their items.
void StandardMessageCodec::writeValue(QByteArray& out, const EncodableValue& value) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                appendTag(out, StandardTag::Null);
            } else if constexpr (std::is_same_v<T, bool>) {
                appendTag(out, v ? StandardTag::True : StandardTag::False);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                appendTag(out, StandardTag::Int32);
                appendLittleEndian(out, v);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                // An int64 that fits 32 bits (set through the variant directly) still goes out as int32.
                if (v >= INT32_MIN && v <= INT32_MAX) {
                    appendTag(out, StandardTag::Int32);
                    appendLittleEndian(out, int32_t(v));
                } else {
                    appendTag(out, StandardTag::Int64);
                    appendLittleEndian(out, v);
                }
            } else if constexpr (std::is_same_v<T, double>) {
                appendTag(out, StandardTag::Float64);
                appendAlignment(out, 8);
                appendLittleEndian(out, v);
            } else if constexpr (std::is_same_v<T, QString>) {
                appendTag(out, StandardTag::String);
                appendUtf8(out, v);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                appendTag(out, StandardTag::Uint8List);
                appendSize(out, size_t(v.size()));
                out.append(v);
            } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
                appendTypedList(out, StandardTag::Int32List, v);
            } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
                appendTypedList(out, StandardTag::Int64List, v);
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                appendTypedList(out, StandardTag::Float32List, v);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                appendTypedList(out, StandardTag::Float64List, v);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                appendTag(out, StandardTag::List);
                appendSize(out, v.size());
                for (const auto& item : v) {
                    writeValue(out, item);
                }
            } else {
                // Makes a type added to the variant without a branch of its own fail to compile
                // instead of being written as a map.
                static_assert(std::is_same_v<T, EncodableMap>);
                appendTag(out, StandardTag::Map);
                appendSize(out, v.size());
                for (const auto& [key, item] : v) {
                    writeValue(out, key);
                    writeValue(out, item);
                }
            }
        },
        value.variant());
}

QByteArray StandardMessageCodec::encodeMessage(const EncodableValue& value) {
    QByteArray out;
    writeValue(out, value);
    return out;
}

// An empty message is a valid null. Otherwise the message has to hold exactly one value, and bytes
// left after it make the whole decode fail.
std::optional<EncodableValue> StandardMessageCodec::decodeMessage(QByteArrayView message, QString* error) {
    if (message.isEmpty()) {
        return EncodableValue();
    }
    StandardCodecReader reader(message);
    EncodableValue value;
    if (!reader.readValue(value)) {
        if (error) {
            *error = reader.error();
        }
        return std::nullopt;
    }
    if (!reader.atEnd()) {
        if (error) {
            *error = QStringLiteral("%1 bytes left after the value at offset %2")
                         .arg(reader.remaining())
                         .arg(reader.position());
        }
        return std::nullopt;
    }
    return value;
}

// Returns false so that callers can report and leave in one statement. Only the first reason is
// kept, as later ones would just follow from it.
bool StandardCodecReader::fail(const QString& message) {
    if (error_.isEmpty()) {
        error_ = message;
    }
    // A failed reader stays at the end, so nothing more is read from a message known to be broken.
    pos_ = data_.size();
    return false;
}

// Asks whether the bytes are there without consuming them. Comparing with remaining() avoids a sum
// with pos_ that could overflow. After an earlier failure it answers false and leaves the recorded
// reason alone.
bool StandardCodecReader::need(qsizetype bytes, const char* what) {
    if (!error_.isEmpty()) {
        return false;
    }
    if (bytes > remaining()) {
        return fail(QStringLiteral("truncated message: %1 needs %2 bytes at offset %3, %4 left")
                        .arg(QLatin1String(what))
                        .arg(bytes)
                        .arg(pos_)
                        .arg(remaining()));
    }
    return true;
}

// Leaves out untouched on failure. The position need not be aligned for T, as qFromLittleEndian
// reads from any address.
template <typename T>
bool StandardCodecReader::readScalar(T& out, const char* what) {
    if (!need(qsizetype(sizeof(T)), what)) {
        return false;
    }
    out = qFromLittleEndian<T>(data_.data() + pos_);
    pos_ += qsizetype(sizeof(T));
    return true;
}

bool StandardCodecReader::readByte(uint8_t& out) {
    return readScalar(out, "a byte");
}

// Reverses appendSize. The short form is not demanded for small sizes: fe 05 00 is read as 5.
bool StandardCodecReader::readSize(uint32_t& out) {
    uint8_t first = 0;
    if (!readScalar(first, "a size")) {
        return false;
    }
    if (first < 254) {
        out = first;
        return true;
    }
    if (first == 254) {
        quint16 size = 0;
        if (!readScalar(size, "a 16-bit size")) {
            return false;
        }
        out = size;
        return true;
    }
    quint32 size = 0;
    if (!readScalar(size, "a 32-bit size")) {
        return false;
    }
    out = size;
    return true;
}

// Moves the position up to the next multiple of alignment, where the writer's padding ended: from
// 10 with alignment 8 it skips six bytes to 16. The skipped bytes are not looked at, so they need
// not be zero.
bool StandardCodecReader::skipAlignment(int alignment) {
    const auto mod = pos_ % alignment;
    if (mod == 0) {
        return true;
    }
    if (!need(alignment - mod, "alignment padding")) {
        return false;
    }
    pos_ += alignment - mod;
    return true;
}

template <typename T>
bool StandardCodecReader::readTypedList(std::vector<T>& out, int alignment, const char* what) {
    uint32_t count = 0;
    if (!readSize(count) || !skipAlignment(alignment)) {
        return false;
    }
    // Checked before allocating: a declared count cannot make us reserve more than the message holds.
    if (count > quint64(remaining()) / sizeof(T)) {
        // With 10 bytes left and 8-byte elements the division gives 1, so a count of 2 is refused.
        // Dividing also avoids a product that could overflow.
        return fail(QStringLiteral("declared %1 of %2 elements at offset %3 exceeds the %4 bytes left")
                        .arg(QLatin1String(what))
                        .arg(count)
                        .arg(pos_)
                        .arg(remaining()));
    }
    out.resize(count);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // An empty vector may have no storage at all: copying to its null data is undefined even for
        // zero bytes.
        if (count > 0) {
            std::memcpy(out.data(), data_.data() + pos_, count * sizeof(T));
        }
        pos_ += qsizetype(count * sizeof(T));
    } else {
        for (auto& v : out) {
            // The result needs no check: the count was compared with the bytes left above.
            readScalar(v, what);
        }
    }
    return true;
}

bool StandardCodecReader::readValue(EncodableValue& out) {
    return readValue(out, 0);
}

// Reads one value at the position and assigns out only once the value is complete, so a failure
// leaves it as it was. depth is the number of lists and maps around this value.
bool StandardCodecReader::readValue(EncodableValue& out, int depth) {
    const qsizetype tagOffset = pos_;
    uint8_t tag = 0;
    if (!readScalar(tag, "a type byte")) {
        return false;
    }
    switch (StandardTag(tag)) {
        case StandardTag::Null:
            out = EncodableValue();
            return true;
        case StandardTag::True:
            out = EncodableValue(true);
            return true;
        case StandardTag::False:
            out = EncodableValue(false);
            return true;
        case StandardTag::Int32: {
            int32_t v = 0;
            if (!readScalar(v, "an int32")) {
                return false;
            }
            out = EncodableValue(v);
            return true;
        }
        case StandardTag::Int64: {
            int64_t v = 0;
            if (!readScalar(v, "an int64")) {
                return false;
            }
            out = EncodableValue(v);
            return true;
        }
        case StandardTag::Float64: {
            double v = 0;
            if (!skipAlignment(8) || !readScalar(v, "a double")) {
                return false;
            }
            out = EncodableValue(v);
            return true;
        }
        case StandardTag::String:
        case StandardTag::Uint8List: {
            uint32_t size = 0;
            if (!readSize(size)) {
                return false;
            }
            if (size > quint64(remaining())) {
                return fail(QStringLiteral("declared size %1 at offset %2 exceeds the %3 bytes left")
                                .arg(size)
                                .arg(pos_)
                                .arg(remaining()));
            }
            const char* begin = data_.data() + pos_;
            pos_ += qsizetype(size);
            if (StandardTag(tag) == StandardTag::String) {
                // Invalid UTF-8 turns into replacement characters, as everywhere text meets the host.
                out = EncodableValue(QString::fromUtf8(begin, qsizetype(size)));
            } else {
                out = EncodableValue(QByteArray(begin, qsizetype(size)));
            }
            return true;
        }
        case StandardTag::Int32List: {
            std::vector<int32_t> list;
            if (!readTypedList(list, 4, "int32 list")) {
                return false;
            }
            out = EncodableValue(std::move(list));
            return true;
        }
        case StandardTag::Int64List: {
            std::vector<int64_t> list;
            if (!readTypedList(list, 8, "int64 list")) {
                return false;
            }
            out = EncodableValue(std::move(list));
            return true;
        }
        case StandardTag::Float32List: {
            std::vector<float> list;
            if (!readTypedList(list, 4, "float32 list")) {
                return false;
            }
            out = EncodableValue(std::move(list));
            return true;
        }
        case StandardTag::Float64List: {
            std::vector<double> list;
            if (!readTypedList(list, 8, "float64 list")) {
                return false;
            }
            out = EncodableValue(std::move(list));
            return true;
        }
        case StandardTag::List:
        case StandardTag::Map: {
            const bool isMap = StandardTag(tag) == StandardTag::Map;
            // Bounds the recursion, whose depth the message decides. The outermost container has
            // depth 0, so kMaxDepth nested containers are read and one more is refused; plain
            // values inside the innermost one are still accepted.
            if (depth >= StandardMessageCodec::kMaxDepth) {
                return fail(QStringLiteral("nesting deeper than %1 levels at offset %2")
                                .arg(StandardMessageCodec::kMaxDepth)
                                .arg(tagOffset));
            }
            uint32_t count = 0;
            if (!readSize(count)) {
                return false;
            }
            // Every entry takes at least one byte per value, so a larger count is a lie.
            const quint64 minimumBytes = quint64(count) * (isMap ? 2 : 1);
            // A map of 3 entries needs at least 6 bytes, so it is refused with 5 left. The product
            // is 64-bit, as doubling a large 32-bit count would wrap.
            if (minimumBytes > quint64(remaining())) {
                return fail(QStringLiteral("declared %1 of %2 entries at offset %3 exceeds the %4 bytes left")
                                .arg(isMap ? QLatin1String("map") : QLatin1String("list"))
                                .arg(count)
                                .arg(pos_)
                                .arg(remaining()));
            }
            if (isMap) {
                // A key that occurs twice keeps its last value. The end is just a hint, so entries
                // in another order still land in their right place.
                EncodableMap map;
                for (uint32_t i = 0; i < count; ++i) {
                    EncodableValue key;
                    EncodableValue item;
                    if (!readValue(key, depth + 1) || !readValue(item, depth + 1)) {
                        return false;
                    }
                    // Entries arrive in key order when we encoded them, so the end is the right hint.
                    map.insert_or_assign(map.end(), std::move(key), std::move(item));
                }
                out = EncodableValue(std::move(map));
            } else {
                EncodableList list;
                list.reserve(count);
                for (uint32_t i = 0; i < count; ++i) {
                    EncodableValue item;
                    if (!readValue(item, depth + 1)) {
                        return false;
                    }
                    list.push_back(std::move(item));
                }
                out = EncodableValue(std::move(list));
            }
            return true;
        }
    }
    // An unknown tag has no known length, so it cannot be skipped and the whole message fails.
    return fail(QStringLiteral("unknown type byte %1 at offset %2").arg(tag).arg(tagOffset));
}

}  // namespace zt::engine
