#pragma once
// The small HTTP/1.1 server of the browser sign-in hand-off. It listens on 127.0.0.1 only, for as long
// as one sign-in waits, and hands each complete request to one handler.
//
// Anyone on this machine can reach a loopback port, so the server trusts nothing it is sent:
// - a request must name this server in its Host header ("127.0.0.1:<port>" or "localhost:<port>"),
//   which keeps pages of other sites from reaching it through a rebound host name; others get 400;
// - a body is read only for POST and never beyond kMaxBodyBytes: a larger Content-Length is refused
//   before a byte of the body is read, and a chunked body is cut off as soon as it grows past the
//   limit; the handler then sees `bodyTooLarge` and no body;
// - the head and body must arrive within kRequestTimeoutMs of the connection (a slow client gets 408),
//   and the head may not exceed kMaxHeadBytes (400);
// - every answer carries "cache-control: no-store" and closes the connection (one request each);
// - at most kMaxConnections are open at once (a browser needs one or two), so a flood of idle
//   connections cannot use up the app's descriptors. At the cap a new connection takes the place of
//   the oldest one still sending its request (or reading and dropping after its answer): clients that
//   drip their heads a byte at a time cannot keep the browser's redirect out. Connections whose
//   request is being answered keep their place; when every place is held by one of those, or by a
//   connection taken in the same turn (not read yet), the newcomer is closed as it is accepted.
//
// A handler that throws is answered 400. `shutDown` stops listening and drops connections still being
// read; a request whose answer is being worked out still gets its answer, after which the server
// deletes itself. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;

namespace zt::async {
class Clock;
}

namespace zt {

struct LoopbackRequest {
    QByteArray method;  // as sent ("POST", "GET", …)
    QByteArray path;    // the request target up to its query, not decoded
    // POST only: the whole body when it was read within the limit (an absent Content-Length is an
    // empty body); none otherwise.
    std::optional<QByteArray> body;
    bool bodyTooLarge = false;
};

struct LoopbackResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;  // "cache-control", "connection" and
                                                   // "content-length" are added by the server
    bool operator==(const LoopbackResponse&) const = default;
};

class BrowserSignInServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<LoopbackResponse>(LoopbackRequest)>;

    static constexpr qsizetype kMaxBodyBytes = 65'536;
    static constexpr qsizetype kMaxHeadBytes = 16'384;
    static constexpr qint64 kRequestTimeoutMs = 10'000;
    static constexpr int kMaxConnections = 4;
    // After an answer, what the client still sends is read and dropped for this long (at most
    // kMaxDrainBytes), so that closing does not reset a connection whose upload was refused before the
    // browser read the answer.
    static constexpr qint64 kDrainMs = 2'000;
    static constexpr qsizetype kMaxDrainBytes = 1'048'576;

    BrowserSignInServer(async::Clock& clock, Handler handler, QObject* parent = nullptr);
    ~BrowserSignInServer() override;

    // Listens on 127.0.0.1 on a port the system picks. False, with errorString(), when it cannot.
    bool listen();
    quint16 port() const;
    QHostAddress address() const;
    QString errorString() const { return error_; }

    // See the contract above. The server must have been made with `new`; it deletes itself once the
    // answers still being worked out are sent (at once when there are none).
    void shutDown();
    bool isListening() const;
    // Connections open now (tests).
    int openConnections() const { return static_cast<int>(connections_.size()); }

private:
    struct Connection;

    void accept();
    // The connection a newcomer displaces at the cap; none when every place must stay.
    QTcpSocket* displaceable() const;
    void readFrom(QTcpSocket* socket);
    void parseHead(Connection& connection);
    void readBody(Connection& connection);
    void readChunked(Connection& connection);
    void dispatch(Connection& connection);
    QCoro::Task<void> handle(QTcpSocket* socket, LoopbackRequest request);
    void answer(Connection& connection, const LoopbackResponse& response);
    void drop(QTcpSocket* socket);
    void deleteWhenIdle();
    bool hostAllowed(const QByteArray& host) const;

    async::Clock& clock_;
    Handler handler_;
    QTcpServer* listener_;
    QString error_;
    quint16 port_ = 0;
    bool shutDown_ = false;
    quint64 accepted_ = 0;    // connections taken so far: their order of arrival
    quint64 acceptTurn_ = 0;  // calls of accept() so far
    std::unordered_map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
};

}  // namespace zt
