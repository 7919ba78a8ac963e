#pragma once
// The values that cross a channel: what the standard codec can encode and decode.

#include <QByteArray>
#include <QString>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace zt::engine {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

namespace detail {
using EncodableVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, QString, QByteArray, std::vector<int32_t>,
                 std::vector<int64_t>, std::vector<float>, std::vector<double>, EncodableList, EncodableMap>;
}

// One channel value: null, bool, integer, double, text, a byte list, a typed number list, a list or a
// map with value keys.
//
// Integers are held by value, not by declared width: one that fits 32 bits is always held (and so
// encoded) as int32, a wider one as int64. A value therefore decodes equal to what was encoded, and
// readers take integers through asInteger() instead of guessing the width the peer chose.
// Maps are ordered by key (variant index first, then value), so a map encodes its entries in key order.
// The order is total: doubles (and the numbers of float lists) order NaN after every number and -0.0
// before 0.0, so no key can stand for another; texts order by UTF-16 code units, bytes and lists
// element by element. Equality is the order's: NaN equals NaN, -0.0 does not equal 0.0. A comparison
// visits each element of nested lists and maps at most once.
class EncodableValue : public detail::EncodableVariant {
public:
    EncodableValue() = default;
    EncodableValue(std::monostate) {}
    EncodableValue(bool value) : detail::EncodableVariant(value) {}
    EncodableValue(double value) : detail::EncodableVariant(value) {}
    EncodableValue(QString value) : detail::EncodableVariant(std::move(value)) {}
    EncodableValue(QByteArray bytes) : detail::EncodableVariant(std::move(bytes)) {}
    EncodableValue(std::vector<int32_t> list) : detail::EncodableVariant(std::move(list)) {}
    EncodableValue(std::vector<int64_t> list) : detail::EncodableVariant(std::move(list)) {}
    EncodableValue(std::vector<float> list) : detail::EncodableVariant(std::move(list)) {}
    EncodableValue(std::vector<double> list) : detail::EncodableVariant(std::move(list)) {}
    EncodableValue(EncodableList list) : detail::EncodableVariant(std::move(list)) {}
    EncodableValue(EncodableMap map) : detail::EncodableVariant(std::move(map)) {}
    // Text literals are text, not bool (which a bare pointer would otherwise convert to).
    EncodableValue(const char* utf8) : detail::EncodableVariant(QString::fromUtf8(utf8)) {}
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) EncodableValue(T value)
        : detail::EncodableVariant(fromInteger(static_cast<int64_t>(value))) {}

    // The variant of an integer held the way this type holds integers (int32 when it fits).
    static detail::EncodableVariant fromInteger(int64_t value) {
        if (value >= INT32_MIN && value <= INT32_MAX) {
            return detail::EncodableVariant(static_cast<int32_t>(value));
        }
        return detail::EncodableVariant(value);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(*this); }

    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(*this);
    }

    // The held alternative of type T, or null when another kind is held.
    template <typename T>
    const T* getIf() const {
        return std::get_if<T>(this);
    }

    // The integer of either width; none for any other kind.
    std::optional<int64_t> asInteger() const {
        if (const auto* v = std::get_if<int32_t>(this)) {
            return *v;
        }
        if (const auto* v = std::get_if<int64_t>(this)) {
            return *v;
        }
        return std::nullopt;
    }

    const detail::EncodableVariant& variant() const { return *this; }

    friend std::weak_ordering operator<=>(const EncodableValue& a, const EncodableValue& b) {
        return compare(a, b);
    }
    friend bool operator==(const EncodableValue& a, const EncodableValue& b) { return compare(a, b) == 0; }
    friend bool operator<(const EncodableValue& a, const EncodableValue& b) { return compare(a, b) < 0; }

    // The order described above, in one pass.
    static std::weak_ordering compare(const EncodableValue& a, const EncodableValue& b);
};

// The value of a text key in a map, or null when the key is missing.
const EncodableValue* findValue(const EncodableMap& map, const QString& key);

// A readable form of a value for logs and test failures (not a wire form).
QString describe(const EncodableValue& value);
void PrintTo(const EncodableValue& value, std::ostream* out);

}  // namespace zt::engine
