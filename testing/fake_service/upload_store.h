#pragma once
// Pre-signed storage uploads on the stand-in: "PUT <kUploadPath>/<key>" stores the body under the key
// and answers 200 (scripts give other answers, holds and drops). Any Authorization header is kept with
// the object, so tests can see that none was sent.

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
};

}  // namespace zt::fake
