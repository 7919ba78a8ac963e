#pragma once
// A named on-disk cache of downloaded files (pictures, GIFs), kept in one folder: <root>/<key>.
//
//     CacheManager cache({"libCachedImageData", 30 * 86400, 4000}, cacheRoot);
//     QByteArray bytes = co_await cache.getBytes(url, key);   // from disk, else one plain GET
//     co_await cache.removeFile(key);                          // file and record gone
//
// Contract:
// - Each entry's file is named by a hash of its key, so a key (a URL from outside) never becomes a
//   path. A small SQLite index in the folder ("index.db") records each entry's URL, when it goes
//   stale and when it was last used; it is opened on first use, so a cache that is never used never
//   touches its folder.
// - `getBytes` answers from disk while the entry is fresh; otherwise it fetches the address with a
//   plain GET (no service headers, no token) and stores the answer. Only http and https addresses
//   are fetched: any other scheme (file:, data:, qrc:) fails, so an address from outside never reads
//   local files. Two calls for one key while a fetch runs share that fetch.
// - After a store the entries beyond `maxObjects` are removed, least recently used first.
// - Failures throw CacheError (unsupported address, a status other than 200, no answer, disk).
// UI thread only (the index connection and the network manager belong to the thread that used them
// first).

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace zt::async {
class Clock;
}
namespace zt::sqlite {
class Database;
}

namespace zt::image_cache {

struct CacheConfig {
    QString key;                    // also the folder's name
    qint64 stalePeriodSeconds = 0;  // entries older than this are fetched again
    int maxObjects = 0;             // the most entries kept

    bool operator==(const CacheConfig&) const = default;
};

// A fetch or a disk step of the cache failed.
class CacheError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one plain GET brought back: the status (none when no answer arrived) and the body.
struct FetchAnswer {
    std::optional<int> status;
    QByteArray body;
    QString contentType;
    QString errorString;
};
using Fetcher = std::function<QCoro::Task<FetchAnswer>(QUrl url)>;

// True for an absolute http or https address with a host.
bool isWebAddress(const QUrl& url);

// One plain GET through `network`: no headers beyond Qt's own, redirects followed while they stay
// as safe, at most `timeoutMs`.
QCoro::Task<FetchAnswer> plainGet(QNetworkAccessManager& network, QUrl url, int timeoutMs = 30'000);

class CacheManager {
public:
    // `root` is the folder that holds the cache's own folder (the user's cache folder).
    CacheManager(CacheConfig config, QString root);
    virtual ~CacheManager();
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    const CacheConfig& config() const { return config_; }
    // <root>/<key>
    const QString& folder() const { return folder_; }
    // Where the entry of `key` is kept, whether or not it exists.
    QString filePathFor(const QString& key) const;

    // The bytes of the entry of `key` (the URL when empty), fetched from `url` when missing or stale.
    virtual QCoro::Task<QByteArray> getBytes(QString url, QString key = {});
    // The entry's bytes when it is on disk and fresh; never fetches.
    std::optional<QByteArray> cachedBytes(const QString& key);

    // Removes the entry of `key` (its file and its record). An entry that is not there counts as
    // removed. Throws CacheError when the file cannot be deleted.
    virtual QCoro::Task<void> removeFile(QString key);
    // Removes every entry and the index.
    QCoro::Task<void> emptyCache();

    // Tests and the app's start: the fetch and the clock this cache uses (defaults: a plain GET on a
    // network manager of its own, the default clock).
    void setFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }
    void setClock(async::Clock* clock) { clock_ = clock; }
    // The number of entries the index holds.
    int entryCount();

private:
    sqlite::Database* index();
    qint64 nowMs() const;
    QCoro::Task<QByteArray> fetchAndStore(QString url, QString key);
    void record(const QString& key, const QString& url);
    void trim();

    CacheConfig config_;
    QString folder_;
    std::unique_ptr<sqlite::Database> index_;
    std::unique_ptr<QNetworkAccessManager> network_;
    Fetcher fetcher_;
    async::Clock* clock_ = nullptr;
    struct Flight;
    QHash<QString, std::shared_ptr<Flight>> flights_;
};

}  // namespace zt::image_cache
