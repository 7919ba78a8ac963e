/*
 * Maps value kinds to the type names used in the file and compares values by what would be stored.
 */
#include "libs/prefs/value.h"

#include <cmath>
#include <cstring>

namespace zt::prefs {

QString typeName(ValueType type) {
    switch (type) {
        case ValueType::boolean:
            return QStringLiteral("bool");
        case ValueType::integer:
            return QStringLiteral("int");
        case ValueType::real:
            return QStringLiteral("double");
        case ValueType::text:
            return QStringLiteral("string");
        case ValueType::textList:
            return QStringLiteral("stringList");
    }
    return {};
}

bool sameValue(const Value& a, const Value& b) {
    // Must come first: std::get<double>(b) below throws if b holds another type.
    if (a.index() != b.index()) {
        return false;
    }
    if (const double* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        // The bytes of 0.0 and -0.0 differ in the sign bit; NaNs with different bits still match
        // through isnan.
        return std::memcmp(x, &y, sizeof y) == 0 || (std::isnan(*x) && std::isnan(y));
    }
    return a == b;
}

}  // namespace zt::prefs
