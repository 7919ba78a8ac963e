#pragma once
// Reading helpers shared by the chat wire forms. Strict readers throw JsonTypeError when a key holds a
// value of another type; lenient readers give nothing. Every number from the wire is range-checked
// before it becomes an integer or an instant, so a hostile or corrupt value cannot overflow.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zt {

// The failure of a strict JSON read: a required key is missing or a key holds the wrong type.
class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

namespace wire {

// Instants further than this from 1970 are not representable (the service's own limit, ±8.64e15 ms).
inline constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;

inline bool isAbsent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}

// Exactly the JSON value true.
inline bool isTrue(const QJsonValue& v) {
    return v.isBool() && v.toBool();
}
// Exactly the JSON value false.
inline bool isFalse(const QJsonValue& v) {
    return v.isBool() && !v.toBool();
}

[[noreturn]] void typeError(QLatin1StringView key, const char* expected);

// The checked number readers every wire and cache reader uses. A number is read exactly or not at
// all: a whole number within the field's range is its value; a fraction, a number out of range, NaN
// (not JSON, but a cache may hold anything) or another type gives none, which each reader then
// handles as it handles a wrong type. Nothing is cut toward zero, capped at a limit or wrapped.

// A whole JSON number that fits in 64 bits, else none (exact also beyond 2^53).
std::optional<qint64> wholeNumber(const QJsonValue& v);
// A whole JSON number within [min, max], else none.
std::optional<qint64> wholeNumberIn(const QJsonValue& v, qint64 min, qint64 max);
// A whole JSON number that fits in 32 bits, else none.
std::optional<int> wholeInt(const QJsonValue& v);
// A whole JSON number from 0 up, within 32 bits, else none (counts, prices, sizes).
std::optional<int> countInt(const QJsonValue& v);

// A seed: every number gives one. Beyond the 64-bit limits it saturates and a fraction is cut toward
// zero, because only its low bits are kept; never use it for a value that means an amount or a time.
qint64 saturate(double d);

// An optional sign followed by decimal digits (white space around it ignored), within 64 bits.
std::optional<qint64> parseDecimal(const QString& text);

// An integer given as a whole number or as a text holding a decimal integer; none otherwise.
std::optional<qint64> integerOrDecimalText(const QJsonValue& v);

// Wire times. The service gives instants as seconds or as milliseconds since 1970; a time reads when
// it is a finite number within the instants a QDateTime holds (±kMaxEpochMs), fractions of a second
// kept to the millisecond (rounded down). Anything else gives none.
enum class EpochUnit { Seconds, Milliseconds };
std::optional<QDateTime> instantOf(const QJsonValue& v, EpochUnit unit);
// Seconds or milliseconds told apart by size, as the service's own events mix them: above
// 10,000,000,000 the number is milliseconds.
std::optional<QDateTime> instantOfEither(const QJsonValue& v);
std::optional<QDateTime> instantFromEither(qint64 secondsOrMs);
// The local instant that many milliseconds after 1970; none outside the representable range.
std::optional<QDateTime> instantFromMs(qint64 ms);
// The local instant that many seconds after 1970; none outside the representable range.
std::optional<QDateTime> instantFromSeconds(qint64 seconds);
// Milliseconds since 1970 of an instant.
inline qint64 msOf(const QDateTime& t) {
    return t.toMSecsSinceEpoch();
}
// Whole seconds since 1970 of an instant (fractions dropped toward zero).
inline qint64 secondsOf(const QDateTime& t) {
    return t.toMSecsSinceEpoch() / 1000;
}

// Strict readers: absent or null gives none (or the default); another type throws.
QString requireText(const QJsonObject& o, QLatin1StringView key);
std::optional<QString> optText(const QJsonObject& o, QLatin1StringView key);
bool optBool(const QJsonObject& o, QLatin1StringView key, bool fallback);
std::optional<qint64> optInteger(const QJsonObject& o, QLatin1StringView key);
std::optional<int> optInt(const QJsonObject& o, QLatin1StringView key);
// A whole number from 0 up within 32 bits; absent or null gives none, anything else throws.
std::optional<int> optCount(const QJsonObject& o, QLatin1StringView key);
// A wire time (see instantOf); absent or null gives none, anything else throws.
std::optional<QDateTime> optInstant(const QJsonObject& o, QLatin1StringView key, EpochUnit unit);
std::optional<double> optNumber(const QJsonObject& o, QLatin1StringView key);

// Any JSON value as text: a text as given, a whole number without a fraction, other numbers and
// booleans in their usual spelling, lists and objects as compact JSON; "" for null or absent.
QString textForm(const QJsonValue& v);

// Lenient readers: the value when it has the type, else none.
std::optional<QString> textOr(const QJsonValue& v);
// A text with something other than white space in it, kept as given.
std::optional<QString> nonBlankText(const QJsonValue& v);
// A text that is not empty after trimming, trimmed.
std::optional<QString> trimmedText(const QJsonValue& v);

// An optional value written as JSON: the value, or null.
inline QJsonValue orNull(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}

}  // namespace wire
}  // namespace zt
