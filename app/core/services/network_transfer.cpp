/*
 * Sends one request through Qt, waits for the reply in a coroutine and sorts the outcome by
 * whether the reply carries an HTTP status.
 */
#include "core/services/network_transfer.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "core/errors/app_exception.h"

namespace zt {

QCoro::Task<TransferAnswer> transfer(QNetworkAccessManager& network, TransferRequest request) {
    QNetworkRequest out(request.url);
    for (const auto& [name, value] : request.headers) {
        out.setRawHeader(name, value);
    }
    out.setTransferTimeout(request.transferTimeoutMs);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.redirects);
    // The QPointer turns null if the reply is destroyed during the wait, which the check after it
    // relies on. A POST passes its body even when that is empty.
    QPointer<QNetworkReply> reply = request.body.isEmpty() && request.method != "POST"
                                        ? network.sendCustomRequest(out, request.method)
                                        : network.sendCustomRequest(out, request.method, request.body);
    co_await qCoro(reply.get()).waitForFinished();
    if (!reply) {
        throw NetworkException(QStringLiteral("The request was dropped"));
    }
    // Deletion waits for the event loop, and nothing below suspends, so the reply can still be
    // read.
    reply->deleteLater();
    TransferAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 404 has a status and is returned as an answer, although Qt reports it as an error.
    if (!status.isValid()) {
        answer.errorString = reply->errorString();
        // A cancelled reply counts as timed out, whatever cancelled it.
        answer.timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                          reply->error() == QNetworkReply::TimeoutError;
        co_return answer;
    }
    answer.status = status.toInt();
    answer.body = reply->readAll();
    for (const QNetworkReply::RawHeaderPair& pair : reply->rawHeaderPairs()) {
        answer.headers.append({pair.first, pair.second});
    }
    co_return answer;
}

}  // namespace zt
