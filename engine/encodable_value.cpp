/*
 * Gives channel values their total order and their printed form. Comparisons enter through
 * EncodableValue::compare, which settles differing kinds by variant index and hands equal kinds to
 * the helpers; lists and maps call back into it for their elements. The operators, and through
 * them std::map's key lookup, rest on this one order, so a change here moves map entries and
 * changes which keys count as equal. describe() recurses the same way but builds text.
 */
#include "engine/encodable_value.h"

#include <QStringList>
#include <cmath>
#include <ostream>

namespace zt::engine {

const EncodableValue* findValue(const EncodableMap& map, const QString& key) {
    // The text is wrapped so that the lookup uses the map's own key order: "1" finds only a text
    // key, never the integer 1. The returned pointer leads into the map and lasts only as long as
    // that entry.
    auto it = map.find(EncodableValue(key));
    return it == map.end() ? nullptr : &it->second;
}

namespace {

// NaN after every number (all NaNs alike), -0.0 before 0.0, otherwise by value.
template <typename F>
std::weak_ordering compareFloating(F a, F b) {
    // NaN has to be settled before the < tests. Both are false for it, so it would pass as
    // equivalent to every number, and std::map needs an equivalence that is transitive.
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    if (aNan || bNan) {
        return aNan == bNan ? std::weak_ordering::equivalent
                            : (aNan ? std::weak_ordering::greater : std::weak_ordering::less);
    }
    if (a < b) {
        return std::weak_ordering::less;
    }
    if (b < a) {
        return std::weak_ordering::greater;
    }
    // Only numbers that compare equal get here, so the signs can differ only for zeros: -0.0
    // against 0.0 gives less.
    const bool aNegative = std::signbit(a);
    const bool bNegative = std::signbit(b);
    if (aNegative != bNegative) {
        return aNegative ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return std::weak_ordering::equivalent;
}

template <typename T>
std::weak_ordering compareScalar(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
        return compareFloating(a, b);
    } else if constexpr (std::is_same_v<T, EncodableValue>) {
        // One call gives all three outcomes. The two < tests of the last branch could walk a
        // nested value twice, doubling again at each level of nesting.
        return EncodableValue::compare(a, b);
    } else {
        return a < b ? std::weak_ordering::less
                     : (b < a ? std::weak_ordering::greater : std::weak_ordering::equivalent);
    }
}

// Element by element, then the shorter first: each element is compared once.
template <typename List>
std::weak_ordering compareLists(const List& a, const List& b) {
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end() && j != b.end(); ++i, ++j) {
        const std::weak_ordering order = compareScalar(*i, *j);
        if (order != 0) {
            return order;
        }
    }
    // One list is a prefix of the other here: [1, 2] comes before [1, 2, 3]. By contrast [2]
    // against [1, 2, 3] was already decided in the loop as greater.
    if (i == a.end()) {
        return j == b.end() ? std::weak_ordering::equivalent : std::weak_ordering::less;
    }
    return std::weak_ordering::greater;
}

// Both maps iterate in key order, so insertion order plays no part. For {a: 1, b: 2} against {a:
// 1, c: 0} the first entries tie, then b < c gives less without a look at 2 and 0.
std::weak_ordering compareMaps(const EncodableMap& a, const EncodableMap& b) {
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end() && j != b.end(); ++i, ++j) {
        std::weak_ordering order = EncodableValue::compare(i->first, j->first);
        if (order == 0) {
            order = EncodableValue::compare(i->second, j->second);
        }
        if (order != 0) {
            return order;
        }
    }
    if (i == a.end()) {
        return j == b.end() ? std::weak_ordering::equivalent : std::weak_ordering::less;
    }
    return std::weak_ordering::greater;
}

std::weak_ordering fromInt(int c) {
    return c < 0 ? std::weak_ordering::less
                 : (c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

}  // namespace

std::weak_ordering EncodableValue::compare(const EncodableValue& a, const EncodableValue& b) {
    // Kinds rank by their place in the variant, not by number: int32 has index 2, int64 3, double
    // 4. So -5000000000, held as int64, comes after 7, and the keys 1 and 1.0 are distinct.
    if (a.index() != b.index()) {
        return a.index() < b.index() ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return std::visit(
        [&b](const auto& x) -> std::weak_ordering {
            using T = std::decay_t<decltype(x)>;
            // Never null: the indexes match and each type stands in the variant once.
            const T& y = *std::get_if<T>(&b.variant());
            if constexpr (std::is_same_v<T, std::monostate>) {
                return std::weak_ordering::equivalent;
            } else if constexpr (std::is_same_v<T, QString>) {
                return fromInt(QString::compare(x, y, Qt::CaseSensitive));
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return fromInt(x.compare(y));
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                return compareMaps(x, y);
            } else if constexpr (std::is_same_v<T, EncodableList> ||
                                 std::is_same_v<T, std::vector<int32_t>> ||
                                 std::is_same_v<T, std::vector<int64_t>> ||
                                 std::is_same_v<T, std::vector<float>> ||
                                 std::is_same_v<T, std::vector<double>>) {
                return compareLists(x, y);
            } else {
                return compareScalar(x, y);
            }
        },
        a.variant());
}

namespace {

template <typename T>
QString describeNumbers(const char* kind, const std::vector<T>& list) {
    QStringList parts;
    parts.reserve(qsizetype(list.size()));
    for (const auto& v : list) {
        // Floats print with the default six significant digits: 3.14159265f becomes 3.14159, so
        // close values can look alike.
        parts << QString::number(v);
    }
    return QLatin1String(kind) + QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

}  // namespace

QString describe(const EncodableValue& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return QStringLiteral("null");
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<T, int32_t>) {
                return QString::number(v);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return QString::number(v) + QStringLiteral("L");
            } else if constexpr (std::is_same_v<T, double>) {
                // Seventeen digits tell any two different finite doubles apart, at the price of
                // 0.1 printing as 0.10000000000000001. 2.0 prints as 2, like an int32.
                return QString::number(v, 'g', 17);
            } else if constexpr (std::is_same_v<T, QString>) {
                return QLatin1Char('"') + v + QLatin1Char('"');
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return QStringLiteral("bytes[") + QString::fromLatin1(v.toHex(' ')) + QLatin1Char(']');
            } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
                return describeNumbers("int32", v);
            } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
                return describeNumbers("int64", v);
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                return describeNumbers("float32", v);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                return describeNumbers("float64", v);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                QStringList parts;
                for (const auto& item : v) {
                    parts << describe(item);
                }
                return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
            } else {
                QStringList parts;
                for (const auto& [key, item] : v) {
                    parts << describe(key) + QLatin1String(": ") + describe(item);
                }
                return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
            }
        },
        value.variant());
}

// googletest finds this by argument-dependent lookup, so a failed EXPECT_EQ shows the describe()
// text.
void PrintTo(const EncodableValue& value, std::ostream* out) {
    *out << describe(value).toStdString();
}

}  // namespace zt::engine
