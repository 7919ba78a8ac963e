#include "core/app_update/app_version.h"

#include <QCoreApplication>

namespace zt {
namespace {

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
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

AppVersion AppVersion::current() {
    return running();
}

void AppVersion::load() {
    const QString full = QCoreApplication::applicationVersion();
    const qsizetype plus = full.indexOf(QLatin1Char('+'));
    AppVersion loaded;
    loaded.version = plus < 0 ? full : full.left(plus);
    if (loaded.version.isEmpty()) {
        loaded.version = QStringLiteral("0.0.0");
    }
    loaded.build = plus < 0 ? 0 : buildFor(full.mid(plus + 1));
    loaded.platform = QStringLiteral("windows");
    running() = loaded;
}

void AppVersion::setCurrent(const AppVersion& version) {
    running() = version;
}

}  // namespace zt
