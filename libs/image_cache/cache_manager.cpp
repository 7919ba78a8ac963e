/*
 * Serves downloaded bytes by key from a folder of files, with an SQLite table beside them for
 * expiry and last use. getBytes first asks cachedBytes, then joins a running download of the same
 * key or starts one. A download writes the file, then its row, then trims the surplus. An entry
 * counts as a hit only when its file exists and its row has not expired, so either one missing
 * leads to a new fetch. The index is opened by the first method that needs it and shared from then
 * on.
 */
#include "libs/image_cache/cache_manager.h"

#include <qcoro/qcoronetworkreply.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>

#include "libs/async/clock.h"
#include "libs/async/shared_result.h"
#include "libs/private_files/private_files.h"
#include "libs/sqlite/database.h"

namespace zt::image_cache {

struct CacheManager::Flight {
    async::SharedResult<QByteArray> result;
};

namespace {

constexpr int kIndexVersion = 1;

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw CacheError("could not read a cached file");
    }
    return file.readAll();
}

}  // namespace

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QCoro::Task<FetchAnswer> plainGet(QNetworkAccessManager& network, QUrl url, int timeoutMs) {
    QNetworkRequest request(url);
    // Redirects are followed except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    // The reply can be deleted while this coroutine is suspended; the QPointer then reads null,
    // which is tested after the wait.
    QPointer<QNetworkReply> reply = network.get(request);
    co_await qCoro(reply.data()).waitForFinished();
    FetchAnswer answer;
    if (!reply) {
        answer.errorString = QStringLiteral("The request was dropped");
        co_return answer;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP answer the attribute is invalid and status stays empty, which is how
    // fetchAndStore tells no answer from a bad one.
    if (status.isValid()) {
        answer.status = status.toInt();
    }
    answer.body = reply->readAll();
    answer.contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    answer.errorString = reply->errorString();
    reply->deleteLater();
    co_return answer;
}

CacheManager::CacheManager(CacheConfig config, QString root)
    : config_(std::move(config)), folder_(root + QLatin1Char('/') + config_.key) {}

// Defined here because the unique_ptr members need the complete Database and QNetworkAccessManager
// types to delete them.
CacheManager::~CacheManager() = default;

// Keeps 40 of the 64 hex digits. The name is always the same length, holds no path separators and
// cannot clash with index.db.
QString CacheManager::filePathFor(const QString& key) const {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder_ + QLatin1Char('/') + QString::fromLatin1(digest.left(40));
}

qint64 CacheManager::nowMs() const {
    return (clock_ ? *clock_ : async::defaultClock()).nowMs();
}

sqlite::Database* CacheManager::index() {
    if (index_) {
        return index_.get();
    }
    if (!private_files::ensureFolder(folder_)) {
        throw CacheError("could not create the cache folder");
    }
    try {
        index_ = sqlite::Database::open(folder_ + QStringLiteral("/index.db"));
    } catch (const sqlite::Error& e) {
        // Other errors leave the file alone and reach the caller as CacheError; only a corrupt
        // index is deleted.
        if (!e.isCorruption()) {
            throw CacheError(e.what());
        }
        // A damaged index only costs the records: start a new one, the files are fetched again.
        QFile::remove(folder_ + QStringLiteral("/index.db"));
        index_ = sqlite::Database::open(folder_ + QStringLiteral("/index.db"));
    }
    if (index_->userVersion() != kIndexVersion) {
        index_->execute(
            "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY, url TEXT NOT NULL, "
            "valid_till INTEGER NOT NULL, touched INTEGER NOT NULL);"
            "CREATE INDEX IF NOT EXISTS entries_touched ON entries (touched);");
        index_->setUserVersion(kIndexVersion);
    }
    return index_.get();
}

// The file is looked for first, so asking for a key that was never stored does not create the
// folder or the index.
std::optional<QByteArray> CacheManager::cachedBytes(const QString& key) {
    const QString path = filePathFor(key);
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    sqlite::Database* db = index();
    qint64 validTill = 0;
    {
        sqlite::Statement q = db->prepare("SELECT valid_till FROM entries WHERE key = ?");
        q.bind(1, key);
        if (!q.next()) {
            return std::nullopt;
        }
        validTill = q.int64(0);
        q.reset();
    }
    // An entry is already stale at the exact millisecond of valid_till. Its file stays until a
    // later fetch overwrites it or it is removed.
    if (validTill <= nowMs()) {
        return std::nullopt;
    }
    // Each hit renews the time by which trim orders the entries.
    db->prepare("UPDATE entries SET touched = ? WHERE key = ?").bind(1, nowMs()).bind(2, key).run();
    return readWhole(path);
}

QCoro::Task<QByteArray> CacheManager::getBytes(QString url, QString key) {
    if (key.isEmpty()) {
        key = url;
    }
    if (!isWebAddress(QUrl(url))) {
        throw CacheError("only web addresses are fetched");
    }
    if (std::optional<QByteArray> hit = cachedBytes(key)) {
        co_return *hit;
    }
    std::shared_ptr<Flight> flight = flights_.value(key);
    if (!flight) {
        flight = std::make_shared<Flight>();
        flight->result = async::shared(fetchAndStore(url, key));
        // A QCoro task starts running at once, so a fetch that never suspends is finished here and
        // its Release has already run. Inserting it now would leave a finished flight in the table
        // for good, and later misses would get its old result.
        if (!flight->result.isReady()) {
            flights_.insert(key, flight);
        }
    }
    async::SharedResult<QByteArray> pending = flight->result;
    QByteArray bytes = co_await pending;
    co_return bytes;
}

QCoro::Task<QByteArray> CacheManager::fetchAndStore(QString url, QString key) {
    // Runs on return and on a throw alike, so a failed download is not remembered and the next
    // call tries again.
    struct Release {
        CacheManager* self;
        QString key;
        ~Release() { self->flights_.remove(key); }
    } release{this, key};
    if (!fetcher_) {
        network_ = std::make_unique<QNetworkAccessManager>();
        fetcher_ = [network = network_.get()](QUrl address) { return plainGet(*network, address); };
    }
    const QUrl address(url);
    // The copy keeps the callable and its captures alive during the wait, even if setFetcher
    // replaces the member meanwhile.
    Fetcher fetch = fetcher_;
    FetchAnswer answer = co_await fetch(address);
    if (!answer.status) {
        throw CacheError(QString(QStringLiteral("no answer: ") + answer.errorString).toStdString());
    }
    if (*answer.status != 200) {
        throw CacheError("the picture answered status " + std::to_string(*answer.status));
    }
    // Called for its side effect: it creates the folder that the file below is written into.
    index();
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure before
    // that leaves any earlier file as it was. Access is restricted before the first byte is
    // written.
    QSaveFile file(filePathFor(key));
    if (!file.open(QIODevice::WriteOnly) || !private_files::restrict(file) ||
        file.write(answer.body) != answer.body.size() || !file.commit()) {
        throw CacheError("could not store a fetched file");
    }
    record(key, url);
    trim();
    co_return answer.body;
}

// Inserts the row or, for a key already known, renews it. The period is turned into milliseconds
// in 64 bits: 30 days are 2,592,000 seconds, and the 2,592,000,000 milliseconds would not fit a
// 32-bit int.
void CacheManager::record(const QString& key, const QString& url) {
    const qint64 now = nowMs();
    index()
        ->prepare(
            "INSERT INTO entries (key, url, valid_till, touched) VALUES (?, ?, ?, ?) "
            "ON CONFLICT(key) DO UPDATE SET url = excluded.url, valid_till = excluded.valid_till, "
            "touched = excluded.touched")
        .bind(1, key)
        .bind(2, url)
        .bind(3, now + config_.stalePeriodSeconds * 1000)
        .bind(4, now)
        .run();
}

void CacheManager::trim() {
    // Zero or less means no limit, not an empty cache.
    if (config_.maxObjects <= 0) {
        return;
    }
    sqlite::Database* db = index();
    QStringList over;
    {
        // In SQLite LIMIT -1 means no limit, so the offset alone skips the rows to keep: with a
        // maximum of 4000 and 4002 rows, the two least recently used come back. Equal times are
        // settled by rowid, the higher one staying.
        sqlite::Statement q =
            db->prepare("SELECT key FROM entries ORDER BY touched DESC, rowid DESC LIMIT -1 OFFSET ?");
        q.bind(1, config_.maxObjects);
        while (q.next()) {
            over.append(q.text(0));
        }
    }
    if (over.isEmpty()) {
        return;
    }
    sqlite::inTransaction(*db, [&] {
        for (const QString& key : over) {
            QFile::remove(filePathFor(key));
            db->prepare("DELETE FROM entries WHERE key = ?").bind(1, key).run();
        }
    });
}

// Counts rows, stale ones included, and opens the index if it is not open yet.
int CacheManager::entryCount() {
    sqlite::Statement q = index()->prepare("SELECT COUNT(*) FROM entries");
    return q.next() ? static_cast<int>(q.int64(0)) : 0;
}

QCoro::Task<void> CacheManager::removeFile(QString key) {
    const QString path = filePathFor(key);
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        throw CacheError("could not remove a cached file");
    }
    // Goes to the index only if there is one, so removing from an unused cache does not create it.
    if (index_ || QFileInfo::exists(folder_ + QStringLiteral("/index.db"))) {
        index()->prepare("DELETE FROM entries WHERE key = ?").bind(1, key).run();
    }
    co_return;
}

QCoro::Task<void> CacheManager::emptyCache() {
    // The connection is closed before its file is deleted, which Windows would refuse for an open
    // file. The next use then opens a new index.
    index_.reset();
    if (QFileInfo::exists(folder_) && !QDir(folder_).removeRecursively()) {
        throw CacheError("could not empty the cache folder");
    }
    co_return;
}

}  // namespace zt::image_cache
