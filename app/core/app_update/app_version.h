#pragma once
// The running build as the service sees it: version, build number, platform word and (on store
// builds) the store it came from. The HTTP client and the realtime socket stamp every request with it.

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace zt {

struct AppVersion {
    QString version = QStringLiteral("0.0.0");
    qint64 build = 0;
    QString platform = QStringLiteral("unknown");
    std::optional<QString> store;  // never set in the desktop build

    // "X-App-Version" = version "+" build, then "X-App-Platform" = platform, in this order.
    QList<QPair<QString, QString>> headers() const;
    // The "X-App-Version" value.
    QString versionHeader() const { return version + QLatin1Char('+') + QString::number(build); }

    // The build number of a text: its integer value, or 0 when it is absent or not an integer.
    static qint64 buildFor(const std::optional<QString>& text);

    // The running build; "0.0.0", 0, "unknown" until load() ran.
    static AppVersion current();
    // This build as the build system named it (the project's version and the ZT_BUILD_NUMBER
    // setting; a build number that is no integer gives 0), with the platform word "windows": the
    // service knows this client as its Windows client.
    static AppVersion ofThisBuild();
    // Makes ofThisBuild() the running build.
    static void load();
    // Replaces the running build (start-up and tests).
    static void setCurrent(const AppVersion& version);

    bool operator==(const AppVersion&) const = default;
};

}  // namespace zt
