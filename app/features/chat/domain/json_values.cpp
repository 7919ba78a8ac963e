/*
 * Turns JSON values into checked integers, texts and local instants. Integers pass through
 * wholeNumber, which the narrower readers limit further, and times end in instantFromMs, where the
 * QDateTime is built. The readers that take an object and a key add the lookup and throw through
 * typeError when a value fails its check; those that take a bare value return none instead. No
 * state is shared, so calls may come in any order.
 */
#include "features/chat/domain/json_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace zt::wire {

// The callers rely on this not returning: they use the value right after the check. Both arguments
// go into one arg call, so a "%2" inside the key is not replaced in turn.
void typeError(QLatin1StringView key, const char* expected) {
    throw JsonTypeError(QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected)));
}

QString textForm(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double:
            // Whole numbers are tried first because QString::number on a double keeps six
            // significant digits: 1234567 would come out as "1.23457e+06".
            if (auto whole = wholeNumber(v)) {
                return QString::number(*whole);
            }
            return QString::number(v.toDouble());
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        default:
            return QString();
    }
}

std::optional<qint64> wholeNumber(const QJsonValue& v) {
    // NaN is no JSON, but a value built in code can hold it, and toInteger turns it into the 64-bit
    // minimum.
    if (!v.isDouble() || std::isnan(v.toDouble())) {
        return std::nullopt;
    }
    // toInteger gives the default unless the number is whole and fits; two defaults tell it apart.
    const qint64 a = v.toInteger(0);
    if (a != 0) {
        return a;
    }
    // A true 0 gives 0 with either default, while 1.5 gives 0 and then 1 and so counts as no whole
    // number.
    if (v.toInteger(1) == 0) {
        return 0;
    }
    return std::nullopt;
}

std::optional<qint64> wholeNumberIn(const QJsonValue& v, qint64 min, qint64 max) {
    const std::optional<qint64> n = wholeNumber(v);
    if (!n || *n < min || *n > max) {
        return std::nullopt;
    }
    return n;
}

std::optional<int> wholeInt(const QJsonValue& v) {
    if (auto n = wholeNumberIn(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) {
        return int(*n);
    }
    return std::nullopt;
}

std::optional<int> countInt(const QJsonValue& v) {
    if (auto n = wholeNumberIn(v, 0, std::numeric_limits<int>::max())) {
        return int(*n);
    }
    return std::nullopt;
}

qint64 saturate(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    // As a double this literal is 2^63, one more than the largest qint64, so the comparison must
    // include equality: converting 2^63 itself would be undefined.
    if (d >= 9223372036854775807.0) {
        return std::numeric_limits<qint64>::max();
    }
    if (d <= -9223372036854775808.0) {
        return std::numeric_limits<qint64>::min();
    }
    return qint64(d);  // truncates toward zero; in range here
}

std::optional<qint64> parseDecimal(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    qsizetype i = 0;
    bool negative = false;
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        negative = t.at(0) == QLatin1Char('-');
        i = 1;
    }
    // A sign with no digits after it is no number.
    if (i == t.size()) {
        return std::nullopt;
    }
    // Accumulate as a negative number so that the 64-bit minimum is reachable without overflow.
    qint64 acc = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        // Accepts ASCII digits only, so inner spaces, a decimal point, an exponent and digits of
        // other scripts all give none.
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // Tests before multiplying whether acc * 10 - digit would pass the minimum. Division
        // truncates toward zero, which rounds a negative bound up. With acc at
        // -922337203685477580, digit 8 has the bound -922337203685477580 and passes, reaching the
        // minimum exactly; digit 9 has -922337203685477579 and is refused.
        if (acc < (kMin + digit) / 10) {
            return std::nullopt;
        }
        acc = acc * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" is refused here, while
        // the same digits after a minus sign are valid.
        if (acc == kMin) {
            return std::nullopt;
        }
        return -acc;
    }
    return acc;
}

// The two forms differ in what they accept: the number 1e3 gives 1000, the text "1e3" gives none.
std::optional<qint64> integerOrDecimalText(const QJsonValue& v) {
    if (v.isDouble()) {
        return wholeNumber(v);
    }
    if (v.isString()) {
        return parseDecimal(v.toString());
    }
    return std::nullopt;
}

std::optional<QDateTime> instantOf(const QJsonValue& v, EpochUnit unit) {
    if (!v.isDouble()) {
        return std::nullopt;
    }
    if (unit == EpochUnit::Milliseconds) {
        // Only fractions and numbers beyond 64 bits go on to the double path below.
        if (const std::optional<qint64> whole = wholeNumber(v)) {
            return instantFromMs(*whole);  // exact, whatever its size
        }
    }
    // Every instant in range is below 2^53 milliseconds, so the double holds it exactly; the range is
    // checked before the conversion, which therefore cannot overflow (NaN fails every comparison).
    const double ms = unit == EpochUnit::Seconds ? v.toDouble() * 1000.0 : v.toDouble();
    constexpr double kMax = double(kMaxEpochMs);
    if (!(ms >= -kMax && ms <= kMax)) {
        return std::nullopt;
    }
    // Floor rather than a cast, so that times before 1970 also round to the earlier millisecond:
    // -1.5 becomes -2, not -1.
    return instantFromMs(qint64(std::floor(ms)));
}

std::optional<QDateTime> instantOfEither(const QJsonValue& v) {
    if (!v.isDouble()) {
        return std::nullopt;
    }
    // The limit is the year 2286 in seconds but April 1970 in milliseconds. Millisecond values up
    // to it, and all negative ones, are therefore read as seconds.
    return instantOf(v, v.toDouble() > 10'000'000'000.0 ? EpochUnit::Milliseconds : EpochUnit::Seconds);
}

std::optional<QDateTime> instantFromEither(qint64 secondsOrMs) {
    return secondsOrMs > 10'000'000'000LL ? instantFromMs(secondsOrMs) : instantFromSeconds(secondsOrMs);
}

std::optional<QDateTime> instantFromMs(qint64 ms) {
    if (ms > kMaxEpochMs || ms < -kMaxEpochMs) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

std::optional<QDateTime> instantFromSeconds(qint64 seconds) {
    // The limit is divided instead of the input multiplied, so the product below cannot overflow.
    constexpr qint64 kMaxSeconds = kMaxEpochMs / 1000;
    if (seconds > kMaxSeconds || seconds < -kMaxSeconds) {
        return std::nullopt;
    }
    return instantFromMs(seconds * 1000);
}

QString requireText(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    // A missing key yields an undefined value, which is no string, so missing, null and mistyped
    // all throw.
    if (!v.isString()) {
        typeError(key, "a text");
    }
    return v.toString();
}

std::optional<QString> optText(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (isAbsent(v)) {
        return std::nullopt;
    }
    if (!v.isString()) {
        typeError(key, "a text");
    }
    return v.toString();
}

bool optBool(const QJsonObject& o, QLatin1StringView key, bool fallback) {
    const QJsonValue v = o.value(key);
    if (isAbsent(v)) {
        return fallback;
    }
    if (!v.isBool()) {
        typeError(key, "a truth value");
    }
    return v.toBool();
}

std::optional<qint64> optInteger(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (isAbsent(v)) {
        return std::nullopt;
    }
    auto n = wholeNumber(v);
    if (!n) {
        typeError(key, "an integer");
    }
    return n;
}

std::optional<int> optInt(const QJsonObject& o, QLatin1StringView key) {
    auto n = optInteger(o, key);
    // optInteger has already thrown for a fraction or another type; this catches whole numbers
    // such as 3000000000 that fit in 64 bits but not in 32.
    if (n && (*n > std::numeric_limits<int>::max() || *n < std::numeric_limits<int>::min())) {
        typeError(key, "a 32-bit integer");
    }
    if (n) {
        return int(*n);
    }
    return std::nullopt;
}

std::optional<int> optCount(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    // Has to come before countInt, which gives none for null as well and would make an absent
    // count throw.
    if (isAbsent(v)) {
        return std::nullopt;
    }
    auto n = countInt(v);
    if (!n) {
        typeError(key, "a count");
    }
    return n;
}

std::optional<QDateTime> optInstant(const QJsonObject& o, QLatin1StringView key, EpochUnit unit) {
    const QJsonValue v = o.value(key);
    if (isAbsent(v)) {
        return std::nullopt;
    }
    auto t = instantOf(v, unit);
    if (!t) {
        typeError(key, "a time");
    }
    return t;
}

std::optional<double> optNumber(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (isAbsent(v)) {
        return std::nullopt;
    }
    if (!v.isDouble()) {
        typeError(key, "a number");
    }
    return v.toDouble();
}

// Null, absent and mistyped values look the same to the caller.
std::optional<QString> textOr(const QJsonValue& v) {
    if (v.isString()) {
        return v.toString();
    }
    return std::nullopt;
}

std::optional<QString> nonBlankText(const QJsonValue& v) {
    if (v.isString()) {
        QString s = v.toString();
        // Trimming serves the test only: " a " is returned with its spaces, where trimmedText
        // gives "a".
        if (!s.trimmed().isEmpty()) {
            return s;
        }
    }
    return std::nullopt;
}

std::optional<QString> trimmedText(const QJsonValue& v) {
    if (v.isString()) {
        QString s = v.toString().trimmed();
        if (!s.isEmpty()) {
            return s;
        }
    }
    return std::nullopt;
}

}  // namespace zt::wire
