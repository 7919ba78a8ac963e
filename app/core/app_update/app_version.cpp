/*
 * Holds one process-wide AppVersion, which load() or setCurrent() replaces and current() copies
 * out. A copy taken earlier does not follow later changes.
 */
#include "core/app_update/app_version.h"

#ifndef ZT_APP_VERSION
#define ZT_APP_VERSION "0.0.0"
#endif
#ifndef ZT_APP_BUILD
#define ZT_APP_BUILD ""
#endif

namespace zt {
namespace {

// Built on first use, so it does not depend on the initialisation order of other statics.
AppVersion& running() {
    static AppVersion version;
    return version;
}

}  // namespace

QList<QPair<QString, QString>> AppVersion::headers() const {
    return {{QStringLiteral("X-App-Version"), versionHeader()}, {QStringLiteral("X-App-Platform"), platform}};
}

qint64 AppVersion::buildFor(const std::optional<QString>& text) {
    if (!text) {
        return 0;
    }
    bool ok = false;
    // The whole text must be a number: "30" gives 30, "30a" fails and gives 0.
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

AppVersion AppVersion::current() {
    return running();
}

AppVersion AppVersion::ofThisBuild() {
    AppVersion built;
    built.version = QStringLiteral(ZT_APP_VERSION);
    // The #ifndef above does not catch a macro that is defined but empty.
    if (built.version.isEmpty()) {
        built.version = QStringLiteral("0.0.0");
    }
    built.build = buildFor(QStringLiteral(ZT_APP_BUILD));
    built.platform = QStringLiteral("windows");
    return built;
}

void AppVersion::load() {
    running() = ofThisBuild();
}

void AppVersion::setCurrent(const AppVersion& version) {
    running() = version;
}

}  // namespace zt
