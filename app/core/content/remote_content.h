#pragma once
// Published content: asset files that the service publishes to replace packaged ones without a new
// release. A manifest per environment and version lists asset paths with the SHA-256 and size of
// each file; each file's bytes lie once under their hash below "<content base>/files".
//
//     RemoteContent content(manifestUrl, store);
//     content.open();                       // the manifest kept by an earlier run
//     co_await content.refresh();           // at most one attempt per 1800 s
//     std::optional<QByteArray> bytes = co_await content.download(path);
//
// - refresh: a conditional GET (If-None-Match with the kept entity tag, 10 s); 304 and 404 change
//   nothing; a 200 manifest is adopted only when every eager file is stored (fetched one after the
//   other; one failure leaves the old manifest in place), then the folder is pruned. An attempt
//   time in the future (the clock was set back) counts as long past.
// - download: one transfer per hash however many ask at once (60 s); a body is stored and served
//   only when its size and SHA-256 match the entry. Bodies above 262,144 bytes are hashed on a
//   worker thread.
// Failures are logged ("⚠️ Published content: …") and never thrown. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/content/content_manifest.h"
#include "core/content/content_store.h"
#include "libs/async/shared_result.h"
#include "libs/async/single_flight.h"

namespace zt::async {
class Clock;
}

namespace zt {

class PlainHttp;

class RemoteContent {
public:
    static constexpr qint64 kRefreshIntervalMs = 1'800'000;
    static constexpr qint64 kManifestLimitMs = 10'000;
    static constexpr qint64 kFileLimitMs = 60'000;
    static constexpr qsizetype kInlineHashLimit = 262'144;

    // `http` defaults to a network client of its own, `clock` to the default clock.
    RemoteContent(QUrl manifestUrl, std::shared_ptr<ContentStore> store,
                  std::shared_ptr<PlainHttp> http = nullptr, async::Clock* clock = nullptr);
    // A client over a manifest already read, that never fetches (tests, benchmarks).
    RemoteContent(ContentManifest manifest, std::shared_ptr<ContentStore> store);
    ~RemoteContent();

    // Reads the kept manifest; an unreadable one is logged and the empty manifest stays.
    void open();

    const QUrl& manifestUrl() const { return manifestUrl_; }
    QUrl filesBase() const;
    const ContentManifest& manifest() const { return manifest_; }
    bool has(const QString& path) const { return manifest_.files.contains(path); }
    int fileCount() const { return int(manifest_.files.size()); }
    // The stored file of a listed path; never downloads.
    std::optional<QByteArray> cached(const QString& path) const;
    // Nothing when the path is not listed, else the shared download of its file.
    QCoro::Task<std::optional<QByteArray>> download(QString path);
    // The rate-limited refresh (see above).
    QCoro::Task<void> refresh();

    // The SHA-256 of the bytes as 64 lower-case hex digits.
    static QString sha256(const QByteArray& bytes);
    // Whether a body of that size is hashed on a worker thread.
    static bool hashesOnWorker(qsizetype size) { return size > kInlineHashLimit; }

private:
    QCoro::Task<void> refreshNow();
    void prune(const ContentManifest& manifest);
    async::SharedResult<std::optional<QByteArray>> fetch(const ContentFile& file);
    QCoro::Task<std::optional<QByteArray>> get(ContentFile file);
    static QCoro::Task<QString> hashOf(QByteArray bytes);

    QUrl manifestUrl_;
    std::shared_ptr<ContentStore> store_;
    std::shared_ptr<PlainHttp> http_;
    async::Clock* clock_;
    ContentManifest manifest_;
    std::optional<qint64> lastAttemptMs_;
    async::SingleFlight<void> refreshing_;
    QHash<QString, async::SharedResult<std::optional<QByteArray>>> downloads_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
