/*
 * Reads a coin flip from JSON and writes it back. Reading needs an object with an exact side and
 * gives nothing otherwise, while a bad label or seed costs only that field. A seed may come as a
 * number or as text; both ways end in the same 31-bit mask, so a seed that was read is never
 * negative.
 */
#include "features/coin/domain/coin_flip.h"

#include <cmath>
#include <limits>

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// An optional sign, then decimal digits or "0x" and hexadecimal digits, white space around ignored;
// none outside the 64-bit range.
std::optional<qint64> integerText(const QString& input) {
    const QString t = input.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    int base = 10;
    if (t.mid(i, 2).compare(u"0x"_s, Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    // No digits are left: empty input, a lone sign or a bare "0x".
    if (i == t.size()) {
        return std::nullopt;
    }
    // The negative side reaches one further: 2^63 after a minus sign, 2^63 - 1 otherwise.
    const quint64 limit = negative ? quint64(1) << 63 : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].toLower().unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        }
        // Tested before multiplying, so the magnitude cannot wrap. In base 10 without a minus
        // sign, 922337203685477580 may still take the digit 7 (giving 9223372036854775807) but not
        // 8.
        if (digit < 0 || digit >= base || magnitude > (limit - quint64(digit)) / quint64(base)) {
            return std::nullopt;
        }
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    // Negating in unsigned arithmetic lets a magnitude of 2^63 become the smallest qint64; a
    // signed negation would overflow there.
    return negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
}

}  // namespace

QString wireName(CoinSide side) {
    return side == CoinSide::heads ? u"heads"_s : u"tails"_s;
}

int CoinFlip::seedOf(const QJsonValue& value) {
    qint64 n = 0;
    if (value.isDouble()) {
        // Only the low bits are kept, so a seed is the one number that may be cut and saturated.
        n = std::isfinite(value.toDouble())
                ? wire::wholeNumber(value).value_or(wire::saturate(value.toDouble()))
                : 0;
    } else if (value.isString()) {
        n = integerText(value.toString()).value_or(0);
    }
    // The mask also removes the sign: -1 has every bit set and becomes 2147483647, while 2^31 + 5
    // becomes 5.
    return int(n & 0x7FFFFFFF);
}

std::optional<CoinFlip> CoinFlip::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    const QJsonValue side = o.value("side"_L1);
    CoinFlip flip;
    if (side == QJsonValue(u"heads"_s)) {
        flip.side = CoinSide::heads;
    } else if (side == QJsonValue(u"tails"_s)) {
        flip.side = CoinSide::tails;
    } else {
        return std::nullopt;
    }
    flip.label = wire::trimmedText(o.value("label"_L1));
    flip.seed = seedOf(o.value("seed"_L1));
    return flip;
}

QJsonObject CoinFlip::toJson() const {
    QJsonObject o{{"side"_L1, wireName(side)}};
    if (label) {
        o.insert("label"_L1, *label);
    }
    o.insert("seed"_L1, seed);
    return o;
}

}  // namespace zt
