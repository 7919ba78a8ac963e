#pragma once
// Pre-signed storage uploads on the stand-in: "PUT <kUploadPath>/<key>" stores the body under the key
// and answers 200 (scripts give other answers, holds and drops). Any Authorization header is kept with
// the object, so tests can see that none was sent. A key with an expected type (a reserved emoji
// upload) answers 403 to a PUT of another Content-Type or one that carries Authorization, as a
// pre-signed address does.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace zt::fake {

inline constexpr char kUploadPath[] = "/storage";

struct UploadStore {
    struct Object {
        QByteArray body;
        QString contentType;
        QString cacheControl;
        QByteArray authorization;  // a pre-signed upload must come without one
    };
    QMap<QString, Object> objects;
    QMap<QString, QString> expectedTypes;  // key → the Content-Type its signature covers
};

}  // namespace zt::fake
