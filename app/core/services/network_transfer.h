#pragma once
// One request through a network access manager as the plain clients send it: exactly the caller's
// headers, a transfer time-out and a redirect policy, nothing added. A transfer that ends with an
// HTTP status comes back whole; one without (refused, name lookup, TLS, time-out) comes back with no
// status and Qt's reason, for the caller to word its own failure. A reply dropped before it
// finished throws NetworkException ("The request was dropped"). UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

namespace zt {

struct TransferRequest {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int transferTimeoutMs = 0;
    QNetworkRequest::RedirectPolicy redirects = QNetworkRequest::ManualRedirectPolicy;
};

struct TransferAnswer {
    std::optional<int> status;  // none: no HTTP answer arrived
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString errorString;  // Qt's reason when there is no status
    bool timedOut = false;
};

QCoro::Task<TransferAnswer> transfer(QNetworkAccessManager& network, TransferRequest request);

}  // namespace zt
