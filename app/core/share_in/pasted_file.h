#pragma once
// A file that the clipboard or the system handed to the application, as the native side describes it.

#include <QString>
#include <cstdint>

#include "engine/encodable_value.h"

namespace zt {

struct PastedFile {
    QString path;
    QString name;
    QString mimeType;
    std::int64_t size = 0;

    bool isImage() const { return mimeType.startsWith(QLatin1String("image/")); }

    // From a map with "path", "name", "mimeType" (texts) and "size" (a number, truncated to an
    // integer). A missing key or a value of the wrong type throws std::invalid_argument.
    static PastedFile fromMap(const engine::EncodableMap& map);

    friend bool operator==(const PastedFile&, const PastedFile&) = default;
};

}  // namespace zt
