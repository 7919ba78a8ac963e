/*
 * Uploads a picked file with one HTTP PUT, either from a byte array in memory or through a device
 * that reads the file in chunks. Both routes check the address first, build the request with the
 * same headers and wait in finish, which turns the reply into a plain outcome. That outcome is
 * then checked in a fixed order: no answer, wrong status, too few bytes. The stall timeout is one
 * value shared by all uploads.
 */
#include "core/utils/file_utils.h"

#include <qcoro/qcorosignal.h>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>

#include "core/errors/app_exception.h"

namespace zt {

namespace {

// finish copies this into its timer when it starts to wait, so a change does not alter the timer
// of an upload already waiting.
std::chrono::milliseconds gStallTimeout{60000};

// The file's bytes as a sequential stream: at most one chunk per read, never more than `length`
// bytes in all, and the running count reported after each chunk the connection takes.
class ChunkedFileDevice : public QIODevice {
public:
    ChunkedFileDevice(std::unique_ptr<QIODevice> file, qint64 length, qint64 chunkSize,
                      std::function<void(qint64 sent)> onChunk)
        : file_(std::move(file)), length_(length), chunkSize_(chunkSize), onChunk_(std::move(onChunk)) {}

    bool isSequential() const override { return true; }
    // The base class part counts bytes that QIODevice itself has buffered; Qt expects a sequential
    // device to add it.
    qint64 bytesAvailable() const override { return (length_ - sent_) + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return sent_ >= length_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // The smallest of three limits: with room for 16384, chunks of 65536 and 1000 bytes left,
        // 1000 are read.
        const qint64 wanted = std::min({maxSize, chunkSize_, length_ - sent_});
        if (wanted <= 0) {
            // For QIODevice -1 means that no more data will come, while 0 means none just now. The
            // second is the answer to a zero-sized request while bytes remain.
            return sent_ >= length_ ? -1 : 0;
        }
        const qint64 got = file_->read(data, wanted);
        if (got <= 0) {
            // The file ended (or failed) before its length: the upload cannot be whole.
            return -1;
        }
        // Counted before the callback, so the number reported includes the chunk just read.
        sent_ += got;
        if (onChunk_) {
            onChunk_(sent_);
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> file_;
    qint64 length_;
    qint64 chunkSize_;
    std::function<void(qint64)> onChunk_;
    qint64 sent_ = 0;
};

// An empty status means that no HTTP answer arrived, which is a different failure from an answer
// with a bad status. uploaded holds the highest count the reply has reported.
struct ReplyOutcome {
    std::optional<int> status;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool stalled = false;
    qint64 uploaded = 0;
};

QNetworkRequest uploadRequest(const QUrl& target, const QString& contentType, qint64 length) {
    QNetworkRequest request(target);
    request.setRawHeader("Content-Type", contentType.toUtf8());
    request.setRawHeader("Cache-Control", "max-age=31536000");
    // Set by hand because a sequential body cannot tell its own size.
    request.setHeader(QNetworkRequest::ContentLengthHeader, length);
    // The stall timer below decides when a silent transfer has failed.
    request.setTransferTimeout(0);
    return request;
}

// Waits for the reply; aborts it when neither direction moves for the stall timeout. The answer's
// body is read and dropped: a storage answer is never logged.
QCoro::Task<ReplyOutcome> finish(QNetworkReply* reply) {
    // The coroutine may resume from inside the reply's finished signal, where Qt forbids deleting
    // the sender directly; deleteLater waits for the event loop.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    auto outcome = std::make_shared<ReplyOutcome>();
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(gStallTimeout);
    QObject::connect(&stall, &QTimer::timeout, reply, [reply, outcome] {
        // The flag must be set before abort, which emits finished and can resume the waiting
        // coroutine at once. In the other order the stall would be taken for a broken connection.
        outcome->stalled = true;
        reply->abort();
    });
    QTimer* timer = &stall;
    // The timer is the context object, so the connection ends when the timer is destroyed and the
    // lambda cannot reach a dead one.
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, [timer, outcome](qint64 sent, qint64) {
        // Keeps the highest count, so a later, smaller report cannot lower it.
        outcome->uploaded = std::max(outcome->uploaded, sent);
        timer->start();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer,
                     [timer](qint64, qint64) { timer->start(); });
    stall.start();
    // A reply that has already finished will not emit the signal again, so waiting for it would
    // never end.
    if (!reply->isFinished()) {
        co_await qCoro(reply, &QNetworkReply::finished);
    }
    stall.stop();
    (void)reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        outcome->status = status.toInt();
    }
    outcome->error = reply->error();
    outcome->errorText = FileUtils::withoutQueries(reply->errorString());
    ReplyOutcome result = *outcome;
    co_return result;
}

// A failure without an HTTP answer: a stall or a connection that broke.
void throwIfUnanswered(const ReplyOutcome& outcome) {
    // Tested first because an aborted reply usually has no status either and would be reported as
    // a failed connection. 60000 ms is shown as "60 s".
    if (outcome.stalled) {
        throw NetworkException(QStringLiteral("Upload stalled: no progress for %1 s")
                                   .arg(static_cast<double>(gStallTimeout.count()) / 1000.0),
                               true);
    }
    // Callers read the status without testing it, so they must call this first.
    if (!outcome.status) {
        throw NetworkException(QStringLiteral("Upload connection failed: %1").arg(outcome.errorText),
                               outcome.error == QNetworkReply::TimeoutError);
    }
}

void throwIfIncomplete(qint64 sent, qint64 length) {
    if (sent < length) {
        throw Exception(QStringLiteral("Upload incomplete: %1 of %2 bytes sent").arg(sent).arg(length));
    }
}

}  // namespace

QString FileUtils::withoutQueries(const QString& text) {
    // A scheme, "://", then everything up to white space; the part from "?" or "#" on goes.
    static const QRegularExpression address(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^\s?#]*)[?#][^\s]*)"));
    QString cut = text;
    cut.replace(address, QStringLiteral("\\1"));
    return cut;
}

std::chrono::milliseconds FileUtils::stallTimeout() {
    return gStallTimeout;
}

void FileUtils::setStallTimeout(std::chrono::milliseconds timeout) {
    gStallTimeout = timeout;
}

QUrl FileUtils::uploadTarget(const QString& url) {
    // Strict parsing rejects a malformed address instead of repairing it. The host is tested as
    // well because a URL can be valid without one.
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid() || target.host().isEmpty()) {
        throw Exception(QStringLiteral("Invalid upload address"));
    }
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return target;
    }
    if (scheme == QLatin1String("http")) {
        const QString host = target.host().toLower();
        // Stays null for a host that is a name rather than an IP address. No name is looked up, so
        // "localhost" is the only one accepted over http.
        const QHostAddress address(host);
        if (host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback())) {
            return target;
        }
    }
    // The address itself is not quoted: a pre-signed address is a credential.
    throw Exception(QStringLiteral("Refusing to upload over an unencrypted connection"));
}

// The arguments are taken by value because the coroutine outlives the call expression; references
// to temporaries would dangle after the first suspension.
QCoro::Task<void> FileUtils::uploadToUrl(QString url, PickedFile file, QString contentType) {
    try {
        const QUrl target = uploadTarget(url);
        const QByteArray bytes = file.readAsBytes();
        // Lives in the coroutine frame until the reply has finished, since destroying the manager
        // also destroys its replies.
        QNetworkAccessManager client;
        QNetworkReply* reply = client.put(uploadRequest(target, contentType, bytes.size()), bytes);
        const ReplyOutcome outcome = co_await finish(reply);
        throwIfUnanswered(outcome);
        if (*outcome.status != 200) {
            throw Exception(QStringLiteral("Failed to upload to URL: %1").arg(*outcome.status));
        }
        throwIfIncomplete(outcome.uploaded, bytes.size());
    } catch (const std::exception& error) {
        // The message is cut again here because the caught error may come from any step above, not
        // just from finish.
        throw Exception(QStringLiteral("Failed to upload file to URL: %1")
                            .arg(withoutQueries(QString::fromUtf8(error.what()))));
    }
}

QCoro::Task<void> FileUtils::uploadStreamed(QString url, PickedFile file, QString contentType,
                                            QNetworkAccessManager* client, qint64 length,
                                            Progress onProgress) {
    const QUrl target = uploadTarget(url);
    // The manager is borrowed: it has to stay alive until the upload ends, because it is the
    // parent of the reply.
    if (client == nullptr) {
        throw Exception(QStringLiteral("Upload failed: no HTTP client"));
    }
    const qint64 realLength = file.length();
    if (realLength != length) {
        throw Exception(QStringLiteral("Upload failed: the file has %1 bytes, not the %2 declared")
                            .arg(realLength)
                            .arg(length));
    }
    // What the connection has taken of the file, kept apart from the body, which goes with the reply.
    auto sent = std::make_shared<qint64>(0);
    auto* body = new ChunkedFileDevice(
        file.openRead(), realLength, file.chunkSize(), [onProgress, realLength, sent](qint64 count) {
            *sent = count;
            if (onProgress) {
                // With 250 of 1000 bytes read the caller gets 0.25; the length test keeps the
                // division away from zero.
                const double fraction =
                    realLength > 0 ? static_cast<double>(count) / static_cast<double>(realLength) : 1.0;
                onProgress(std::clamp(fraction, 0.0, 1.0));
            }
        });
    // The device must be open before put reads from it. Unbuffered keeps QIODevice from reading
    // ahead into a buffer of its own, which would push the count beyond what was asked for.
    body->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QNetworkReply* reply = client->put(uploadRequest(target, contentType, realLength), body);
    // The body must stay valid as long as the reply may read it.
    body->setParent(reply);
    const ReplyOutcome outcome = co_await finish(reply);
    throwIfUnanswered(outcome);
    if (*outcome.status != 200) {
        throw Exception(QStringLiteral("Upload failed: %1").arg(*outcome.status));
    }
    // The count comes from the device's own reads, so a file that ended early is caught even after
    // status 200.
    throwIfIncomplete(*sent, realLength);
}

}  // namespace zt
