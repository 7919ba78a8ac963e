/*
 * Answers HTTP/1.x requests from this machine, one per connection, and leaves the choice of reply
 * to the handler it was given. A socket taken by accept becomes an entry in connections_, and the
 * entry's phase decides what the next signal does: readFrom feeds parseHead, which goes on to
 * readBody or readChunked, dispatch passes the finished request to handle, and answer writes the
 * reply. Leftover input is then drained until the client hangs up or a limit is reached, and drop
 * removes the entry. listen must come first, since the Host check uses its port. After shutDown
 * the object deletes itself.
 */
#include "core/services/auth/browser_sign_in_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <exception>

#include "core/services/auth/auth_log.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

// A POST goes from head through body or chunked to handling, answering and draining. Other methods
// skip the body phases, and a malformed head or a timeout goes straight to answering. The phase
// never moves back, so a connection gets one reply.
enum class Phase { head, body, chunked, handling, answering, draining };

// Chunked bodies: where the decoder stands between two pieces of input.
enum class ChunkPart { size, data, dataEnd, trailer };

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 303:
            return "See Other";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 408:
            return "Request Timeout";
        // Clients act on the number, so a status without its own phrase still makes a valid status
        // line.
        default:
            return "Status";
    }
}

// A decimal length without sign, blanks or leading "+"; none for anything else.
std::optional<qint64> parseLength(const QByteArray& text) {
    // Eighteen digits are at most 999,999,999,999,999,999, which fits a qint64, so the loop below
    // cannot overflow.
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The hexadecimal size of a chunk line (extensions after ";" ignored); none when malformed.
std::optional<qint64> parseChunkSize(const QByteArray& line) {
    // "1a;x=1" is cut to "1a" and gives 26.
    QByteArray digits = line;
    const qsizetype semicolon = digits.indexOf(';');
    if (semicolon >= 0) {
        digits.truncate(semicolon);
    }
    digits = digits.trimmed();
    // Eight hexadecimal digits are at most 4,294,967,295, so adding the body size to the result
    // later cannot overflow a qint64.
    if (digits.isEmpty() || digits.size() > 8) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 size = digits.toLongLong(&ok, 16);
    // toLongLong accepts a minus sign: "-5" converts without error and has to be refused by its
    // value.
    if (!ok || size < 0) {
        return std::nullopt;
    }
    return size;
}

}  // namespace

// State of one accepted socket. The map holds it by unique_ptr, so a Connection& stays valid while
// other entries come and go, but not after drop has run for its own socket.
struct BrowserSignInServer::Connection {
    QTcpSocket* socket = nullptr;
    Phase phase = Phase::head;
    // Input read from the socket but not used yet: first the head, then the start of the body or
    // undecoded chunk data.
    QByteArray buffer;
    LoopbackRequest request;
    qint64 contentLength = 0;
    ChunkPart chunkPart = ChunkPart::size;
    qint64 chunkLeft = 0;
    qsizetype drained = 0;
    quint64 arrival = 0;  // order of acceptance
    quint64 turn = 0;     // the accept() call that took it
    std::unique_ptr<async::Timer> timer;
};

BrowserSignInServer::BrowserSignInServer(async::Clock& clock, Handler handler, QObject* parent)
    : QObject(parent), clock_(clock), handler_(std::move(handler)), listener_(new QTcpServer(this)) {
    // Connections accepted but not yet taken hold descriptors too; `accept` takes them at once.
    listener_->setMaxPendingConnections(kMaxConnections);
    connect(listener_, &QTcpServer::newConnection, this, &BrowserSignInServer::accept);
}

BrowserSignInServer::~BrowserSignInServer() {
    // The signals are disconnected before abort because abort emits disconnected at once, and that
    // slot would call drop and erase from the map during this loop. A handler still running
    // notices the deletion through the QPointer in handle.
    for (auto& [socket, connection] : connections_) {
        connection->timer.reset();
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

// Port 0 lets the system pick a free port, which is read back into port_ for the caller and for
// hostAllowed. On failure the reason is kept in error_.
bool BrowserSignInServer::listen() {
    // The loopback address only: the hand-off is for this machine's browser and nobody else.
    if (!listener_->listen(QHostAddress::LocalHost, 0)) {
        error_ = listener_->errorString();
        return false;
    }
    port_ = listener_->serverPort();
    return true;
}

quint16 BrowserSignInServer::port() const {
    return port_;
}

QHostAddress BrowserSignInServer::address() const {
    return listener_->serverAddress();
}

bool BrowserSignInServer::isListening() const {
    return listener_->isListening();
}

// Stops accepting and closes connections whose request is incomplete or already answered; those in
// handling or answering may finish. The server must live on the heap and must not be used once
// control is back in the event loop, since it may be gone by then.
void BrowserSignInServer::shutDown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    listener_->close();
    // Collected first, because drop erases from connections_ and would invalidate the iterator of
    // the loop.
    std::vector<QTcpSocket*> idle;
    for (auto& [socket, connection] : connections_) {
        if (connection->phase != Phase::handling && connection->phase != Phase::answering) {
            idle.push_back(socket);
        }
    }
    for (QTcpSocket* socket : idle) {
        drop(socket);
    }
    deleteWhenIdle();
}

// Called after each drop and at the end of shutDown, which covers a server without connections.
// Deletion is deferred because the caller may be a slot or member function of this object that is
// still on the stack; a repeated deleteLater does no harm.
void BrowserSignInServer::deleteWhenIdle() {
    if (shutDown_ && connections_.empty()) {
        deleteLater();
    }
}

// Picks the connection to give up for a newcomer: the earliest accepted one that is still sending
// or draining. With arrival 3 in handling, 5 in head and 7 in draining, it returns the socket of
// 5. Null when none qualifies, and then the newcomer is refused.
QTcpSocket* BrowserSignInServer::displaceable() const {
    const Connection* oldest = nullptr;
    for (const auto& [socket, connection] : connections_) {
        // Taken in this turn: its bytes may be waiting unread, as the browser's would be.
        if (connection->turn == acceptTurn_) {
            continue;
        }
        const bool stillSending = connection->phase == Phase::head || connection->phase == Phase::body ||
                                  connection->phase == Phase::chunked;
        if ((stillSending || connection->phase == Phase::draining) &&
            (!oldest || connection->arrival < oldest->arrival)) {
            oldest = connection.get();
        }
    }
    return oldest ? oldest->socket : nullptr;
}

void BrowserSignInServer::accept() {
    // One call may take several waiting sockets; they share this number, so displaceable does not
    // sacrifice one of them for the next.
    ++acceptTurn_;
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        if (!shutDown_ && connections_.size() >= std::size_t(kMaxConnections)) {
            // The oldest slow sender is the likeliest to be one of many holding the places; the
            // newcomer may be the browser.
            if (QTcpSocket* slowest = displaceable()) {
                qCInfo(lcAuth) << "[BrowserSignIn] too many connections at once: the slowest was closed";
                drop(slowest);
            }
        }
        // Checked again because displaceable may have found nothing to close.
        if (shutDown_ || connections_.size() >= std::size_t(kMaxConnections)) {
            if (!shutDown_) {
                qCInfo(lcAuth) << "[BrowserSignIn] too many connections at once: one was closed";
            }
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->arrival = ++accepted_;
        connection->turn = acceptTurn_;
        // The lambda looks the socket up again instead of keeping a reference to the connection.
        // The same timer serves in turn as the limit for the request, for sending the answer and
        // for draining.
        connection->timer = clock_.createTimer([this, socket] {
            const auto found = connections_.find(socket);
            if (found == connections_.end()) {
                return;
            }
            Connection& open = *found->second;
            if (open.phase == Phase::draining || open.phase == Phase::answering) {
                drop(socket);
            } else if (open.phase == Phase::head || open.phase == Phase::body ||
                       open.phase == Phase::chunked) {
                qCInfo(lcAuth) << "[BrowserSignIn] a request did not arrive in time";
                answer(open, LoopbackResponse{408, {}});
            }
        });
        // Runs from acceptance and is not restarted as bytes arrive, so a client that sends one
        // byte at a time gets no extra time.
        connection->timer->startSingleShot(kRequestTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            const auto found = connections_.find(socket);
            // A client that hangs up while its answer is worked out is forgotten when the answer is
            // ready; until then the request stays in hand.
            if (found != connections_.end() && found->second->phase != Phase::handling) {
                drop(socket);
            }
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            const auto found = connections_.find(socket);
            // bytesWritten may report just part of the answer; draining starts once nothing is
            // left to write.
            if (found == connections_.end() || found->second->phase != Phase::answering ||
                socket->bytesToWrite() > 0) {
                return;
            }
            Connection& open = *found->second;
            open.phase = Phase::draining;
            open.buffer.clear();
            open.timer->startSingleShot(kDrainMs);
            // Bytes that came during handling or answering were announced by readyRead then and
            // left in the socket. No new signal is due for them, so they are read here.
            readFrom(socket);
        });
        connections_.emplace(socket, std::move(connection));
        // Data may have arrived before readyRead was connected. This has to follow emplace,
        // because readFrom finds the connection through the map.
        readFrom(socket);
    }
}

// Forgets a connection and closes its socket; a second call for the same socket finds no entry and
// does nothing. The entry leaves the map and the signals are disconnected before abort, so abort
// cannot lead back here. References to the connection are dead when this returns.
void BrowserSignInServer::drop(QTcpSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end()) {
        return;
    }
    std::unique_ptr<Connection> connection = std::move(found->second);
    connections_.erase(found);
    connection->timer.reset();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    deleteWhenIdle();
}

void BrowserSignInServer::readFrom(QTcpSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end()) {
        return;
    }
    Connection& connection = *found->second;
    switch (connection.phase) {
        case Phase::handling:
        case Phase::answering:
            return;  // what comes now waits in the socket; nothing is read beyond the request
        case Phase::draining: {
            const QByteArray dropped = socket->readAll();
            // Counted over the whole drain, not per read, so many small pieces reach the limit
            // too.
            connection.drained += dropped.size();
            if (connection.drained > kMaxDrainBytes) {
                drop(socket);
            }
            return;
        }
        case Phase::head: {
            // Never hold more than the head limit plus one byte while looking for the head's end.
            const qint64 room = kMaxHeadBytes + 1 - connection.buffer.size();
            connection.buffer += socket->read(std::max<qint64>(room, 0));
            parseHead(connection);
            return;
        }
        case Phase::body:
            readBody(connection);
            return;
        case Phase::chunked:
            readChunked(connection);
            return;
    }
}

// The port is part of the comparison: with port 50123, "LocalHost:50123" passes, while "localhost"
// alone or any other name is refused.
bool BrowserSignInServer::hostAllowed(const QByteArray& host) const {
    const QByteArray port = QByteArray::number(port_);
    const QByteArray value = host.trimmed().toLower();
    return value == "127.0.0.1:" + port || value == "localhost:" + port;
}

// Waits for the empty line that ends the head, checks the request line and Host, then chooses how
// the body is read. It is called again with a longer buffer until that line is there.
void BrowserSignInServer::parseHead(Connection& connection) {
    const qsizetype end = connection.buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (connection.buffer.size() > kMaxHeadBytes) {
            answer(connection, LoopbackResponse{400, {}});
        }
        return;
    }
    if (end > kMaxHeadBytes) {
        answer(connection, LoopbackResponse{400, {}});
        return;
    }
    const QByteArray head = connection.buffer.left(end);
    // Bytes that came along with the head are the start of the body. They are gone from the
    // socket, so they must be handed on through `buffer`.
    QByteArray rest = connection.buffer.mid(end + 4);
    connection.buffer.clear();

    const QList<QByteArray> lines = head.split('\n');
    // Splitting at each single space means a doubled space yields an empty fourth part and a 400.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") || requestLine[0].isEmpty() ||
        !requestLine[1].startsWith('/')) {
        answer(connection, LoopbackResponse{400, {}});
        return;
    }
    LoopbackRequest& request = connection.request;
    request.method = requestLine[0];
    QByteArray target = requestLine[1];
    const qsizetype query = target.indexOf('?');
    // "/callback?x=1" becomes "/callback"; the query is not passed on.
    request.path = query >= 0 ? target.left(query) : target;

    std::optional<QByteArray> host;
    std::optional<QByteArray> length;
    std::optional<QByteArray> transferEncoding;
    bool malformed = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at "\n" leaves a "\r" on each line but the last, whose line end was cut off
        // with the empty line.
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            malformed = true;
            break;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A second Host or length header makes the request ambiguous: refused, not guessed at.
        std::optional<QByteArray>* slot = name == "host"                ? &host
                                          : name == "content-length"    ? &length
                                          : name == "transfer-encoding" ? &transferEncoding
                                                                        : nullptr;
        if (slot) {
            if (slot->has_value()) {
                malformed = true;
                break;
            }
            *slot = value;
        }
    }
    // Host is required whatever the method or HTTP version, and it is checked before the handler
    // sees anything of the request.
    if (malformed || !host || !hostAllowed(*host)) {
        if (!malformed && host) {
            qCInfo(lcAuth) << "[BrowserSignIn] a request for another host was refused";
        }
        answer(connection, LoopbackResponse{400, {}});
        return;
    }
    if (request.method != "POST") {
        dispatch(connection);
        return;
    }
    if (transferEncoding) {
        if (transferEncoding->toLower() != "chunked" || length) {
            dispatch(connection);  // no body the server can read: the handler sees none
            return;
        }
        connection.phase = Phase::chunked;
        connection.buffer = std::move(rest);
        readChunked(connection);
        return;
    }
    // A missing length counts as 0 and gives an empty body. A length such as "-5" or "abc" gives
    // no body at all, which the handler can tell apart.
    const std::optional<qint64> declared = length ? parseLength(*length) : std::optional<qint64>(0);
    if (!declared) {
        dispatch(connection);
        return;
    }
    if (*declared > kMaxBodyBytes) {
        // Refused before a byte of it is read.
        request.bodyTooLarge = true;
        dispatch(connection);
        return;
    }
    connection.contentLength = *declared;
    connection.phase = Phase::body;
    connection.buffer = std::move(rest);
    // Called at once because the whole body may have arrived already, in which case no further
    // readyRead would come.
    readBody(connection);
}

// Reads no more than the declared length. With length 10 and 4 bytes from the head's read, 6 are
// missing; if 3 come, it returns and asks for 3 next time. If 12 were already buffered, nothing is
// read and the last 2 are cut off.
void BrowserSignInServer::readBody(Connection& connection) {
    const qint64 missing = connection.contentLength - connection.buffer.size();
    if (missing > 0) {
        connection.buffer += connection.socket->read(missing);
    }
    if (connection.buffer.size() < connection.contentLength) {
        return;
    }
    connection.buffer.truncate(connection.contentLength);
    connection.request.body = std::move(connection.buffer);
    connection.buffer.clear();
    dispatch(connection);
}

// Decodes as far as the input reaches, then returns; chunkPart and chunkLeft let the next call go
// on mid-chunk. "5\r\nhello\r\n0\r\n\r\n" passes size, data, dataEnd, size and trailer and gives
// "hello". If only "5\r\nhe" has come, it stops in data with chunkLeft 3. Malformed input resets
// the body, so the handler sees none.
void BrowserSignInServer::readChunked(Connection& connection) {
    // Decoded data is kept in request.body as it arrives; `buffer` holds input not decoded yet.
    if (!connection.request.body) {
        connection.request.body = QByteArray();
    }
    // Refers into the optional, so it is dead after a reset or dispatch; those paths return
    // without touching it.
    QByteArray& body = *connection.request.body;
    for (;;) {
        connection.buffer += connection.socket->read(kMaxBodyBytes);
        switch (connection.chunkPart) {
            case ChunkPart::size: {
                const qsizetype lineEnd = connection.buffer.indexOf("\r\n");
                if (lineEnd < 0) {
                    // Limits a size line whose end does not come: 1024 bytes still wait, 1025 are
                    // refused.
                    if (connection.buffer.size() > 1024) {
                        connection.request.body.reset();
                        dispatch(connection);
                        return;
                    }
                    return;
                }
                const std::optional<qint64> size = parseChunkSize(connection.buffer.left(lineEnd));
                connection.buffer.remove(0, lineEnd + 2);
                if (!size) {
                    connection.request.body.reset();
                    dispatch(connection);
                    return;
                }
                // Tested on the announced size, before any data of the chunk is added, so the
                // decoded body never exceeds the limit. A body of exactly kMaxBodyBytes passes.
                if (body.size() + *size > kMaxBodyBytes) {
                    // Cut off while reading: the rest is never taken in.
                    connection.request.body.reset();
                    connection.request.bodyTooLarge = true;
                    dispatch(connection);
                    return;
                }
                connection.chunkLeft = *size;
                connection.chunkPart = *size == 0 ? ChunkPart::trailer : ChunkPart::data;
                break;
            }
            case ChunkPart::data: {
                if (connection.buffer.isEmpty()) {
                    return;
                }
                // With 5 bytes left and 3 buffered, 3 are taken and 2 remain due. With more
                // buffered, the surplus stays for the line end and the next chunk.
                const qsizetype take = std::min<qint64>(connection.chunkLeft, connection.buffer.size());
                body += connection.buffer.left(take);
                connection.buffer.remove(0, take);
                connection.chunkLeft -= take;
                if (connection.chunkLeft == 0) {
                    connection.chunkPart = ChunkPart::dataEnd;
                }
                break;
            }
            case ChunkPart::dataEnd: {
                // The line end may be split between two reads, so a lone "\r" is not judged yet.
                if (connection.buffer.size() < 2) {
                    return;
                }
                if (!connection.buffer.startsWith("\r\n")) {
                    connection.request.body.reset();
                    dispatch(connection);
                    return;
                }
                connection.buffer.remove(0, 2);
                connection.chunkPart = ChunkPart::size;
                break;
            }
            case ChunkPart::trailer: {
                // Trailer fields are skipped up to the empty line that ends the message.
                const qsizetype lineEnd = connection.buffer.indexOf("\r\n");
                if (lineEnd < 0) {
                    if (connection.buffer.size() > 1024) {
                        connection.request.body.reset();
                        dispatch(connection);
                    }
                    return;
                }
                connection.buffer.remove(0, lineEnd + 2);
                if (lineEnd == 0) {
                    // Anything after the message is discarded, since a connection carries one
                    // request.
                    connection.buffer.clear();
                    dispatch(connection);
                    return;
                }
                break;
            }
        }
    }
}

// The phase and timer must be set before handle is called: a handler that does not suspend gets as
// far as answer, or even drop, within that call, and answer sets both anew. Callers must therefore
// return without using the connection again.
void BrowserSignInServer::dispatch(Connection& connection) {
    connection.phase = Phase::handling;
    connection.timer->cancel();
    handle(connection.socket, std::move(connection.request));
}

// Runs detached: dispatch ignores the task, which starts at once and goes on by itself. Exceptions
// are therefore turned into a 400 here, as nobody awaits them. The request is taken by value so
// that it lives in the coroutine.
QCoro::Task<void> BrowserSignInServer::handle(QTcpSocket* socket, LoopbackRequest request) {
    QPointer<BrowserSignInServer> self(this);
    LoopbackResponse response;
    try {
        response = co_await handler_(std::move(request));
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "[BrowserSignIn] answering a request failed:" << e.what();
        response = LoopbackResponse{400, {}};
    } catch (...) {
        response = LoopbackResponse{400, {}};
    }
    // The server may have been deleted during the wait, so no member may be touched before this
    // check.
    if (!self) {
        co_return;
    }
    const auto found = connections_.find(socket);
    if (found == connections_.end()) {
        co_return;
    }
    // The disconnected slot leaves connections in handling alone, so one whose client has gone is
    // removed here.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        drop(socket);
        co_return;
    }
    answer(*found->second, response);
}

// Sends the status and headers without a body and starts the time limit for sending. Status 303
// begins "HTTP/1.1 303 See Other". The phase is set before the write because the bytesWritten slot
// ignores a connection that is not in answering.
void BrowserSignInServer::answer(Connection& connection, const LoopbackResponse& response) {
    QByteArray wire =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
        wire += name + ": " + value + "\r\n";
    }
    // The hand-off's answers name one-time results: no cache may keep them.
    wire += "cache-control: no-store\r\ncontent-length: 0\r\nconnection: close\r\n\r\n";
    connection.phase = Phase::answering;
    connection.timer->startSingleShot(kRequestTimeoutMs);
    connection.socket->write(wire);
    // A refused upload may still be on its way: once the answer is out, the rest is read and dropped
    // (see kDrainMs) rather than reset by closing under it.
}

}  // namespace zt
