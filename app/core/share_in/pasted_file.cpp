/*
 * Builds a file record from a decoded map, checking each value's presence and type and throwing
 * std::invalid_argument that names the offending key.
 */
#include "core/share_in/pasted_file.h"

#include <cmath>
#include <stdexcept>

namespace zt {

namespace {

const engine::EncodableValue& field(const engine::EncodableMap& map, const char* key) {
    const auto it = map.find(engine::EncodableValue(key));
    if (it == map.end()) {
        throw std::invalid_argument(std::string("PastedFile: missing \"") + key + "\"");
    }
    return it->second;
}

QString text(const engine::EncodableMap& map, const char* key) {
    const QString* value = field(map, key).getIf<QString>();
    if (value == nullptr) {
        throw std::invalid_argument(std::string("PastedFile: \"") + key + "\" is not a text");
    }
    return *value;
}

std::int64_t number(const engine::EncodableMap& map, const char* key) {
    const engine::EncodableValue& value = field(map, key);
    if (const auto integer = value.asInteger()) {
        return *integer;
    }
    // A size may arrive as a floating-point value: 12.7 becomes 12. NaN, infinity and magnitudes
    // from 9.2e18 up fall through to the throw, because casting a double outside the 64-bit range
    // (about 9.22e18) is undefined behaviour.
    if (const double* real = value.getIf<double>();
        real != nullptr && std::isfinite(*real) && std::abs(*real) < 9.2e18) {
        return static_cast<std::int64_t>(std::trunc(*real));
    }
    throw std::invalid_argument(std::string("PastedFile: \"") + key + "\" is not a number");
}

}  // namespace

PastedFile PastedFile::fromMap(const engine::EncodableMap& map) {
    return PastedFile{text(map, "path"), text(map, "name"), text(map, "mimeType"), number(map, "size")};
}

}  // namespace zt
