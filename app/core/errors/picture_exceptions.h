#pragma once
// Failures of attaching a picture that the service refused: an animated picture costs credits the
// user does not have, or the picture itself is not allowed. Text forms are the class names.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>

#include "core/services/http_response.h"

namespace zt {

class AnimatedPictureCreditsException : public std::exception {
public:
    const char* what() const noexcept override { return "AnimatedPictureCreditsException"; }
};

class PictureNotAllowedException : public std::exception {
public:
    const char* what() const noexcept override { return "PictureNotAllowedException"; }

    // An answer 422 whose JSON object's "error" is "picture_not_allowed".
    static bool isIn(int status, const QByteArray& body) {
        if (status != 422) {
            return false;
        }
        const QJsonDocument json = QJsonDocument::fromJson(body);
        return json.isObject() &&
               json.object().value(QStringLiteral("error")) == QStringLiteral("picture_not_allowed");
    }
    static bool isIn(const HttpResponse& response) {
        return isIn(response.statusCode, response.body.toUtf8());
    }
};

}  // namespace zt
