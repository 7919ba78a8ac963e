#pragma once
// Uploads of a local file's bytes straight to a pre-signed storage address handed out by the service.
// They speak plain HTTP "PUT" with "Content-Type" (the caller's) and "Cache-Control"
// "max-age=31536000"; the address itself carries the permission, so it is never logged or shown,
// and neither is the storage's answer.
//
// Both routines:
// - refuse an address that is not https (plain http is allowed to a loopback host only);
// - send the file's real length as "Content-Length" and fail unless every byte was sent;
// - fail when the transfer makes no progress for stallTimeout() (60 s), instead of hanging;
// - count only status 200 as success (also 204 is a failure).
//
// uploadToUrl reads the whole file and fails with a zt::Exception whose message begins
// "Failed to upload file to URL: ", whatever went wrong. uploadStreamed never holds the whole file:
// it forwards the file's chunks as the connection takes them and reports progress after each; a bad
// status fails with "Upload failed: <status>", other failures (reading, connection, stall) pass on.
// No failure text carries an address's query.

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <functional>

#include "core/utils/picked_file.h"

class QNetworkAccessManager;
class QUrl;

namespace zt {

class FileUtils {
public:
    FileUtils() = delete;

    using Progress = std::function<void(double fraction)>;

    static QCoro::Task<void> uploadToUrl(QString url, PickedFile file, QString contentType);

    // `length` is what the caller believes the file's size to be; a file whose real size differs is
    // refused before anything is sent. `onProgress` gets sent ÷ length after each chunk, within 0..1.
    static QCoro::Task<void> uploadStreamed(QString url, PickedFile file, QString contentType,
                                            QNetworkAccessManager* client, qint64 length,
                                            Progress onProgress = {});

    // How long a transfer may go without progress before it is aborted.
    static std::chrono::milliseconds stallTimeout();
    static void setStallTimeout(std::chrono::milliseconds timeout);

    // The text with the query (and fragment) of every address in it cut off: a pre-signed address
    // carries its signature there, and the network layer's error texts may name the address.
    static QString withoutQueries(const QString& text);

    // The address parsed, when an upload may go there (https, or http to a loopback host); else throws
    // zt::Exception.
    static QUrl uploadTarget(const QString& url);
};

}  // namespace zt
