#pragma once
// The address of a crash-report project, as given in SENTRY_DSN:
//   <scheme>://<public key>[:<secret>]@<host>[:<port>]/<path>/<project id>
// The public key identifies the project to the ingest service; it is not a secret, but the
// client still never logs it.

#include <QString>
#include <QUrl>
#include <optional>

namespace zt::crash_reporting {

struct Dsn {
    QString scheme;     // "http" or "https"
    QString publicKey;  // sentry_key
    QString host;
    int port = -1;  // -1: the scheme's default port
    QString path;   // the path before the project id, without a trailing slash ("" or "/sub")
    QString projectId;

    // Parses a DSN; nothing when the text is empty or malformed (wrong scheme, no key, no host,
    // no numeric project id).
    static std::optional<Dsn> parse(const QString& text);

    // Where envelopes are posted: <scheme>://<host>[:<port>]<path>/api/<project id>/envelope/
    QUrl envelopeUrl() const;

    // The value of the X-Sentry-Auth header of every request.
    QByteArray authHeader(const QString& clientName) const;

    bool operator==(const Dsn&) const = default;
};

}  // namespace zt::crash_reporting
