#include "features/chat/domain/json_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace zt::wire {

void typeError(QLatin1StringView key, const char* expected) {
    throw JsonTypeError(QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected)));
}

QString textForm(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double:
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
    if (!v.isDouble()) {
        return std::nullopt;
    }
    // toInteger gives the default unless the number is whole and fits; two defaults tell it apart.
    const qint64 a = v.toInteger(0);
    if (a != 0) {
        return a;
    }
    if (v.toInteger(1) == 0) {
        return 0;
    }
    return std::nullopt;
}

qint64 saturate(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    if (d >= 9223372036854775807.0) {
        return std::numeric_limits<qint64>::max();
    }
    if (d <= -9223372036854775808.0) {
        return std::numeric_limits<qint64>::min();
    }
    return qint64(d);  // truncates toward zero; in range here
}

int saturateInt(qint64 v) {
    if (v > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (v < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return int(v);
}

std::optional<qint64> truncated(const QJsonValue& v) {
    if (!v.isDouble()) {
        return std::nullopt;
    }
    if (auto whole = wholeNumber(v)) {
        return whole;  // exact, also beyond 2^53
    }
    return saturate(v.toDouble());
}

std::optional<int> truncatedInt(const QJsonValue& v) {
    if (auto n = truncated(v)) {
        return saturateInt(*n);
    }
    return std::nullopt;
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
    if (i == t.size()) {
        return std::nullopt;
    }
    // Accumulate as a negative number so that the 64-bit minimum is reachable without overflow.
    qint64 acc = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        if (acc < (kMin + digit) / 10) {
            return std::nullopt;
        }
        acc = acc * 10 - digit;
    }
    if (!negative) {
        if (acc == kMin) {
            return std::nullopt;
        }
        return -acc;
    }
    return acc;
}

std::optional<qint64> integerOrDecimalText(const QJsonValue& v) {
    if (v.isDouble()) {
        return wholeNumber(v);
    }
    if (v.isString()) {
        return parseDecimal(v.toString());
    }
    return std::nullopt;
}

std::optional<QDateTime> instantFromMs(qint64 ms) {
    if (ms > kMaxEpochMs || ms < -kMaxEpochMs) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

std::optional<QDateTime> instantFromSeconds(qint64 seconds) {
    constexpr qint64 kMaxSeconds = kMaxEpochMs / 1000;
    if (seconds > kMaxSeconds || seconds < -kMaxSeconds) {
        return std::nullopt;
    }
    return instantFromMs(seconds * 1000);
}

QString requireText(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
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
    if (n && (*n > std::numeric_limits<int>::max() || *n < std::numeric_limits<int>::min())) {
        typeError(key, "a 32-bit integer");
    }
    if (n) {
        return int(*n);
    }
    return std::nullopt;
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

std::optional<QString> textOr(const QJsonValue& v) {
    if (v.isString()) {
        return v.toString();
    }
    return std::nullopt;
}

std::optional<QString> nonBlankText(const QJsonValue& v) {
    if (v.isString()) {
        QString s = v.toString();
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
