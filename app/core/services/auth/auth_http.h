#pragma once
// The plain HTTP client of the account calls to the profile interface (token refresh, account deletion):
// no authorisation of its own, no retries, a transfer time-out. Answers of any status come back as
// values; only a missing answer (refused, name lookup, TLS, time-out) throws NetworkException.
//
// Request bodies and headers carry tokens: nothing here logs them.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace zt {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct AuthHttpRequest {
    QByteArray method;  // "POST", "DELETE"
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
};

struct AuthHttpReply {
    int status = 0;
    QByteArray body;
    bool operator==(const AuthHttpReply&) const = default;
};

class AuthHttp {
public:
    virtual ~AuthHttp() = default;
    virtual QCoro::Task<AuthHttpReply> send(AuthHttpRequest request) = 0;
};

class NetworkAuthHttp : public AuthHttp {
public:
    static constexpr std::chrono::milliseconds kTimeout{30000};

    NetworkAuthHttp();
    ~NetworkAuthHttp() override;
    QCoro::Task<AuthHttpReply> send(AuthHttpRequest request) override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
};

// Whether a secret may be sent to `base`: https with a host, or plain http to this machine only.
bool isSecureBase(const QUrl& base);

}  // namespace zt
