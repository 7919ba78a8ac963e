#pragma once
// The Firebase options of the build. The desktop build has none: reading them fails.

#include <QString>

#include "core/errors/app_exception.h"

namespace zt {

struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;

    bool operator==(const FirebaseOptions&) const = default;
};

// An operation this platform does not offer.
class UnsupportedError : public Exception {
public:
    explicit UnsupportedError(QString message) : Exception(std::move(message), FailureKind::local) {}
    QString typeName() const override { return QStringLiteral("UnsupportedError"); }
};

class DefaultFirebaseOptions {
public:
    // Whether this platform has Firebase options at all; false on the desktop.
    static bool configuredForThisPlatform();
    // Throws UnsupportedError on a platform without options (always on the desktop).
    static FirebaseOptions currentPlatform();
};

}  // namespace zt
