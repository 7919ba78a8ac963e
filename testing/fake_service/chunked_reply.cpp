/*
 * Sends the status line and headers at once, then the reply's pieces one per timer tick from the
 * event loop. The writer is a child of the socket and owns its copy of the pieces, so the caller's
 * reply need not outlive the call; `reply.chunked` must be set.
 */
#include "testing/fake_service/chunked_reply.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include "testing/fake_service/http_wire.h"

namespace zt::fake {
namespace {

class ChunkedWriter : public QObject {
public:
    ChunkedWriter(QTcpSocket* socket, const Reply& reply, bool closeConnection)
        : QObject(socket), socket_(socket), chunked_(*reply.chunked), close_(closeConnection) {
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) {
            // Chunks frame the body here, so a length or second encoding header from the reply
            // would contradict them.
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
                name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
                continue;
            }
            head += name + ": " + value + "\r\n";
        }
        head += "Transfer-Encoding: chunked\r\n\r\n";
        socket_->write(head);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &ChunkedWriter::writeNext);
        schedule();
    }

private:
    void schedule() {
        if (chunked_.intervalMs > 0) {
            timer_.start(chunked_.intervalMs);
        } else {
            // Still goes through the event loop, so pieces stay separate writes.
            QTimer::singleShot(0, this, &ChunkedWriter::writeNext);
        }
    }

    void writeNext() {
        // The client may have left between two ticks.
        if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
            deleteLater();
            return;
        }
        if (next_ < chunked_.pieces.size()) {
            const QByteArray& piece = chunked_.pieces[next_++];
            // An empty piece would encode as "0\r\n\r\n", the end marker, so it only costs its
            // interval. Sizes are hexadecimal: 26 bytes are announced as "1a".
            if (!piece.isEmpty()) {
                socket_->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            }
            schedule();
            return;
        }
        if (chunked_.holdOpen) {
            return;  // stays open until the client goes
        }
        socket_->write("0\r\n\r\n");
        // Qt sends pending bytes before it disconnects.
        if (close_) {
            socket_->disconnectFromHost();
        }
        deleteLater();
    }

    QPointer<QTcpSocket> socket_;
    Reply::Chunked chunked_;
    bool close_;
    std::size_t next_ = 0;
    QTimer timer_;
};

}  // namespace

void writeChunked(QTcpSocket* socket, const Reply& reply, bool closeConnection) {
    new ChunkedWriter(socket, reply, closeConnection);
}

}  // namespace zt::fake
