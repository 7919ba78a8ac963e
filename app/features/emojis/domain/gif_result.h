#pragma once
// One GIF of the GIF search, as the emoji picker hands it to the composer.

#include <QString>
#include <optional>

namespace zt {

struct GifResult {
    QString id;
    QString title;
    QString url;
    QString previewUrl;
    QString thumbnailUrl;
    int width = 0;
    int height = 0;
    std::optional<qint64> fileSize;
    QString source;  // the GIF service it came from

    bool operator==(const GifResult&) const = default;
};

}  // namespace zt
