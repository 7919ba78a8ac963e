/*
 * Carries one request from arrival to its answer: start holds it on a gate or hands it to proceed,
 * which applies the delay, and act then writes, drops or gives up. A released exchange also goes
 * through proceed, so the delay of a gated step counts from its release.
 */
#include "testing/fake_service/exchange.h"

#include <QTcpSocket>

#include "testing/fake_service/chunked_reply.h"
#include "testing/fake_service/fake_service_log.h"
#include "testing/fake_service/http_wire.h"

namespace zt::fake {

Exchange::Exchange(QTcpSocket* socket, Request request, Step step,
                   std::function<Reply(const Request&)> answer, QObject* parent)
    : QObject(parent),
      socket_(socket),
      request_(std::move(request)),
      step_(std::move(step)),
      answer_(std::move(answer)) {
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, &Exchange::act);
}

void Exchange::start() {
    if (!step_.gate.isEmpty()) {
        held_ = true;
        qCDebug(lcFakeService) << "holding" << request_.method << request_.path << "on" << step_.gate;
        return;
    }
    proceed();
}

void Exchange::release() {
    if (!held_) {
        return;
    }
    // Cleared first, so a second release does nothing and a running delay no longer counts as
    // held.
    held_ = false;
    proceed();
}

void Exchange::proceed() {
    if (step_.delayMs > 0) {
        delay_.start(step_.delayMs);
    } else {
        act();
    }
}

void Exchange::act() {
    // Requested up front to cover every return below; deletion waits for the event loop, so the
    // members stay usable here.
    deleteLater();
    // The client may have gone while the answer waited; the server frees a closed connection's
    // request state at once, so nothing may be written to it any more.
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
        qCDebug(lcFakeService) << "client left before the answer to" << request_.method << request_.path;
        return;
    }
    switch (step_.kind) {
        case Step::Kind::drop:
            qCDebug(lcFakeService) << "dropping" << request_.method << request_.path;
            socket_->abort();
            return;
        case Step::Kind::respond:
        case Step::Kind::pass: {
            // The handler runs only for a passing step and only now, so it sees the state as it is
            // after any wait.
            const Reply reply = step_.kind == Step::Kind::respond ? step_.reply : answer_(request_);
            const bool close = request_.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
            qCDebug(lcFakeService) << request_.method << request_.path << "->" << reply.status;
            if (reply.chunked && request_.method != QLatin1String("HEAD")) {
                writeChunked(socket_, reply, close);
                return;
            }
            socket_->write(encodeReply(reply, request_.method == QLatin1String("HEAD"), close));
            // Closes once the queued bytes are sent, whereas abort discards them.
            if (close) {
                socket_->disconnectFromHost();
            }
            return;
        }
    }
}

}  // namespace zt::fake
