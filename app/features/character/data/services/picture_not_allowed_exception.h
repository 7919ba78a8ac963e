#pragma once
// The service refused a picture (an avatar, a banner, a chat or channel backdrop, a profile picture)
// for its content. The uploading screens catch it and show the one shared dialog.

#include <QJsonDocument>
#include <QJsonObject>
#include <QLatin1String>
#include <stdexcept>

#include "core/services/http_response.h"

namespace zt {

class PictureNotAllowedException : public std::runtime_error {
public:
    PictureNotAllowedException() : std::runtime_error("PictureNotAllowedException") {}

    // True exactly for a 422 answer whose JSON object has "error" "picture_not_allowed".
    static bool isIn(const HttpResponse& response) {
        if (response.statusCode != 422) {
            return false;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8());
        return doc.isObject() &&
               doc.object().value(QLatin1String("error")).toString() == QLatin1String("picture_not_allowed");
    }
};

}  // namespace zt
