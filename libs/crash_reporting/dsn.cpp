/*
 * Takes a DSN text apart into checked fields and builds from them the two things a request needs,
 * the post address and the auth header. Parsing returns a Dsn only when every check passes, so
 * callers never get a half-filled one from it.
 */
#include "libs/crash_reporting/dsn.h"

#include <QRegularExpression>

namespace zt::crash_reporting {

std::optional<Dsn> Dsn::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    Dsn dsn;
    dsn.scheme = url.scheme().toLower();
    if (dsn.scheme != QLatin1String("http") && dsn.scheme != QLatin1String("https")) {
        return std::nullopt;
    }
    dsn.publicKey = url.userName(QUrl::FullyDecoded);
    dsn.host = url.host(QUrl::FullyDecoded);
    dsn.port = url.port(-1);
    if (dsn.publicKey.isEmpty() || dsn.host.isEmpty()) {
        return std::nullopt;
    }
    QString path = url.path(QUrl::FullyDecoded);
    // Trailing slashes go first, so "/sub/42/" reads like "/sub/42". A bare "/" becomes empty and
    // is refused below for lack of a slash.
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) {
        return std::nullopt;
    }
    // For "/sub/42" the cut is at 4, giving project "42" and path "/sub"; for "/7" it is at 0 and
    // the path is empty.
    dsn.projectId = path.mid(cut + 1);
    dsn.path = path.left(cut);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(dsn.projectId).hasMatch()) {
        return std::nullopt;
    }
    return dsn;
}

QUrl Dsn::envelopeUrl() const {
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    if (port >= 0) {
        url.setPort(port);
    }
    url.setPath(path + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
    return url;
}

QByteArray Dsn::authHeader(const QString& clientName) const {
    return QByteArrayLiteral("Sentry sentry_version=7, sentry_client=") + clientName.toUtf8() +
           QByteArrayLiteral(", sentry_key=") + publicKey.toUtf8();
}

}  // namespace zt::crash_reporting
