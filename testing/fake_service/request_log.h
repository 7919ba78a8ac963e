#pragma once
// What the stand-in saw, in arrival order: HTTP requests, socket handshakes (accepted or refused),
// frames the clients sent and socket closes. Tests assert on it.

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <vector>

#include "testing/fake_service/routing.h"

namespace zt::fake {

// One socket handshake. `rawQuery` keeps the query exactly as sent (percent-encoding intact).
struct SocketConnect {
    int clientId = 0;
    QString path;
    QString rawQuery;
    QUrlQuery query;
    HeaderList headers;
    int refusedStatus = 0;  // 0 when the handshake was accepted
    qint64 elapsedMs = 0;
    QDateTime receivedAt;

    QString queryValue(const QString& key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
    bool operator==(const SocketConnect&) const = default;
};

struct SocketFrame {
    int clientId = 0;
    QString text;       // text frames
    QByteArray binary;  // binary frames
    bool isBinary = false;
    qint64 elapsedMs = 0;

    bool operator==(const SocketFrame&) const = default;
};

struct SocketClose {
    int clientId = 0;
    int code = 0;  // the close code the peer sent (1006 when the connection just ended)
    QString reason;
    bool byServer = false;
    qint64 elapsedMs = 0;

    bool operator==(const SocketClose&) const = default;
};

class RequestLog : public QObject {
    Q_OBJECT
public:
    explicit RequestLog(QObject* parent = nullptr);

    const std::vector<Request>& requests() const { return requests_; }
    // Requests with this method and exact path (percent-encoded as sent), in arrival order.
    std::vector<Request> requests(const QString& method, const QString& path) const;
    int count(const QString& method, const QString& path) const;

    const std::vector<SocketConnect>& socketConnects() const { return connects_; }
    const std::vector<SocketFrame>& socketFrames() const { return frames_; }
    const std::vector<SocketClose>& socketCloses() const { return closes_; }
    // Text frames of one client, in order.
    QStringList framesOf(int clientId) const;

    void clear();
    // Milliseconds since the log was created; entries carry this clock.
    qint64 elapsedMs() const { return clock_.elapsed(); }

    void append(const Request& entry);
    void append(const SocketConnect& entry);
    void append(const SocketFrame& entry);
    void append(const SocketClose& entry);

Q_SIGNALS:
    void requestLogged(const zt::fake::Request& request);
    void socketConnectLogged(const zt::fake::SocketConnect& entry);
    void socketFrameLogged(const zt::fake::SocketFrame& entry);

private:
    QElapsedTimer clock_;
    std::vector<Request> requests_;
    std::vector<SocketConnect> connects_;
    std::vector<SocketFrame> frames_;
    std::vector<SocketClose> closes_;
};

}  // namespace zt::fake
