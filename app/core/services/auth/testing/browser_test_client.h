#pragma once
// The test's browser for the loopback hand-off: raw HTTP/1.1 over a QTcpSocket (so a test can send
// what no well-behaved client would: a lying Content-Length, a foreign Host, a half-sent head), the
// answer's status and headers, and the launcher that records the sign-in page instead of opening it.

#include <QHash>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

#include "core/services/auth/browser_sign_in.h"
#include "testing/support/test_support.h"

namespace zt::testing {

struct BrowserAnswer {
    bool answered = false;  // a status line came back
    int status = 0;
    QHash<QByteArray, QByteArray> headers;  // names in lower case

    QByteArray header(const QByteArray& name) const { return headers.value(name); }
    // The "result" of a redirect's location ("done", "failed", "expired"), or "".
    QString result() const {
        return QUrlQuery(QUrl(QString::fromUtf8(header("location"))).query())
            .queryItemValue(QStringLiteral("result"));
    }
};

// One connection that sends `request` and collects what comes back until the server closes it.
class BrowserConnection {
public:
    BrowserConnection(quint16 port, const QByteArray& request) : unsent_(request) {
        QObject::connect(&socket_, &QTcpSocket::connected, [this] {
            connected_ = true;
            socket_.write(unsent_);
            unsent_.clear();
        });
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll(); });
        QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { closed_ = true; });
        QObject::connect(&socket_, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError) {
                failed_ = true;
            }
            closed_ = true;
        });
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
    }

    // More bytes after the request (sent in order, also before the connection is up).
    void send(const QByteArray& more) {
        if (connected_) {
            socket_.write(more);
        } else {
            unsent_ += more;
        }
    }
    bool isClosed() const { return closed_; }
    // Whether the connection could not be made at all (nobody listens).
    bool refused() const { return failed_ && received_.isEmpty(); }
    bool hasHead() {
        received_ += socket_.readAll();
        return received_.contains("\r\n\r\n");
    }

    // Waits until the answer's head arrived or the server closed the connection (or `timeoutMs`),
    // then reads the answer. (Answers have no body.)
    BrowserAnswer finish(int timeoutMs = 5000) {
        spinUntil([this] { return closed_ || hasHead(); }, timeoutMs);
        received_ += socket_.readAll();
        return parse(received_);
    }

    static BrowserAnswer parse(const QByteArray& bytes) {
        BrowserAnswer answer;
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end < 0) {
            return answer;
        }
        const QList<QByteArray> lines = bytes.left(end).split('\n');
        const QList<QByteArray> status = lines.first().trimmed().split(' ');
        if (status.size() < 2 || !status[0].startsWith("HTTP/1.")) {
            return answer;
        }
        answer.answered = true;
        answer.status = status[1].toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) {
                answer.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
        }
        return answer;
    }

private:
    QTcpSocket socket_;
    QByteArray unsent_;
    bool connected_ = false;
    QByteArray received_;
    bool closed_ = false;
    bool failed_ = false;
};

// A request with the right Host header for `port`.
inline QByteArray rawRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                             const QByteArray& body = {}, const QByteArray& extraHeaders = {}) {
    QByteArray request =
        method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    request += extraHeaders;
    if (method == "POST" && !extraHeaders.toLower().contains("content-length") &&
        !extraHeaders.toLower().contains("transfer-encoding")) {
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n";
    }
    return request + "\r\n" + body;
}

inline BrowserAnswer exchange(quint16 port, const QByteArray& request) {
    BrowserConnection connection(port, request);
    return connection.finish();
}

// The form the sign-in page posts.
inline QByteArray handOffForm(const QString& state, const QString& idToken, const QString& name = {}) {
    QByteArray form =
        "state=" + QUrl::toPercentEncoding(state) + "&id_token=" + QUrl::toPercentEncoding(idToken);
    if (!name.isNull()) {
        form += "&name=" + QUrl::toPercentEncoding(name);
    }
    return form;
}

// Records the pages a sign-in opens and answers `opens` (or throws when `throws` is set).
struct RecordingLauncher {
    struct Record {
        std::vector<QUrl> pages;
        bool opens = true;
        bool throws = false;
    };
    std::shared_ptr<Record> record = std::make_shared<Record>();

    UrlLauncher launcher() const {
        return [record = record](QUrl page) { return open(record, std::move(page)); };
    }
    static QCoro::Task<bool> open(std::shared_ptr<Record> record, QUrl page) {
        record->pages.push_back(page);
        if (record->throws) {
            throw std::runtime_error("the desktop has no URL handler");
        }
        co_return record->opens;
    }

    bool opened() const { return !record->pages.empty(); }
    QUrl page() const { return record->pages.back(); }
    QString query(const QString& key) const { return QUrlQuery(page().query()).queryItemValue(key); }
    quint16 port() const { return static_cast<quint16>(query(QStringLiteral("port")).toUInt()); }
    QString state() const { return query(QStringLiteral("state")); }
};

}  // namespace zt::testing
