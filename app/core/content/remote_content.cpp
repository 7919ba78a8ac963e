/*
 * Keeps a local copy of a published manifest and its files in step with a server. open loads the
 * kept manifest, refresh fetches a newer one and adopts it once its eager files are stored, and
 * download brings in other listed files on demand. Eager and on-demand files share the path
 * through fetch and get, where size and hash are checked before anything is stored. The coroutines
 * can outlive the object, so they hold a copy of the alive_ flag and test it after a wait before
 * touching members.
 */
#include "core/content/remote_content.h"

#include <qcoro/qcorofuture.h>

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include "core/app_update/plain_http.h"
#include "core/errors/app_exception.h"
#include "libs/async/clock.h"

namespace zt {

Q_LOGGING_CATEGORY(lcContent, "zt.content")

namespace {

// These two names share the folder with files named by hash, so prune has to list them explicitly
// among the names to keep.
const QString kManifestName = QStringLiteral("manifest.json");
const QString kEtagName = QStringLiteral("manifest.etag");

void warn(const QString& text) {
    qCWarning(lcContent).noquote() << QStringLiteral("⚠️ Published content: ") + text;
}

}  // namespace

// The clock is held as a plain pointer and not owned, so a clock passed in must outlive this
// object and its running transfers.
RemoteContent::RemoteContent(QUrl manifestUrl, std::shared_ptr<ContentStore> store,
                             std::shared_ptr<PlainHttp> http, async::Clock* clock)
    : manifestUrl_(std::move(manifestUrl)),
      store_(std::move(store)),
      http_(http ? std::move(http) : std::make_shared<NetworkPlainHttp>()),
      clock_(clock ? clock : &async::defaultClock()) {}

// Leaves http_ null and the URL empty; download and refresh test for this and return without
// sending anything.
RemoteContent::RemoteContent(ContentManifest manifest, std::shared_ptr<ContentStore> store)
    : store_(std::move(store)), clock_(&async::defaultClock()), manifest_(std::move(manifest)) {}

// Running coroutines share this flag through their own pointer, so they can still read it after
// the members are gone.
RemoteContent::~RemoteContent() {
    *alive_ = false;
}

// Call this before refresh. A kept manifest makes the request conditional, and a 304 leaves
// manifest_ as it is, so a client that was never opened would stay empty. The assignment happens
// only after a successful parse, so a failure leaves manifest_ unchanged.
void RemoteContent::open() {
    const std::optional<QByteArray> kept = store_ ? store_->read(kManifestName) : std::nullopt;
    if (!kept) {
        return;
    }
    try {
        manifest_ = ContentManifest::parse(*kept);
    } catch (...) {
        warn(QStringLiteral("the kept manifest is unreadable: ") + failureText(std::current_exception()));
    }
}

QUrl RemoteContent::filesBase() const {
    // The manifest lies at <base>/<environment>/<version>/manifest.json; the files at <base>/files.
    QUrl base = manifestUrl_;
    QString path = base.path();
    // Each round cuts one segment: /content/prod/1.18.0/manifest.json becomes
    // /content/prod/1.18.0, then /content/prod, then /content, which gives /content/files. The
    // lower bound of 0 handles a path with too few segments: lastIndexOf then returns -1, and the
    // path becomes empty.
    for (int i = 0; i < 3; ++i) {
        path = path.left(std::max<qsizetype>(0, path.lastIndexOf(QLatin1Char('/'))));
    }
    base.setPath(path + QStringLiteral("/files"));
    base.setQuery(QString());
    return base;
}

// Also gives nothing for a listed file that has not been downloaded yet. The bytes are not hashed
// again here; get checked them before storing.
std::optional<QByteArray> RemoteContent::cached(const QString& path) const {
    const auto file = manifest_.files.constFind(path);
    if (file == manifest_.files.constEnd() || !store_) {
        return std::nullopt;
    }
    return store_->read(file->sha256);
}

QCoro::Task<std::optional<QByteArray>> RemoteContent::download(QString path) {
    const auto file = manifest_.files.constFind(path);
    if (file == manifest_.files.constEnd() || !http_) {
        co_return std::nullopt;
    }
    // The iterator is not used past this point: the manifest may be replaced while the transfer is
    // awaited, and get works on its own copy of the entry.
    async::SharedResult<std::optional<QByteArray>> pending = fetch(*file);
    std::optional<QByteArray> bytes = co_await pending;
    co_return bytes;
}

QCoro::Task<void> RemoteContent::refresh() {
    if (!http_ || !manifestUrl_.isValid() || manifestUrl_.scheme().isEmpty()) {
        co_return;
    }
    if (lastAttemptMs_) {
        const qint64 since = clock_->nowMs() - *lastAttemptMs_;
        // A negative difference means the clock was set back; without the first test it would
        // block refreshing until the clock had caught up.
        if (since >= 0 && since < kRefreshIntervalMs) {
            co_return;
        }
    }
    async::SharedResult<void> running = refreshing_.join([this] { return refreshNow(); });
    co_await running;
}

QCoro::Task<void> RemoteContent::refreshNow() {
    std::shared_ptr<bool> alive = alive_;
    // Stamped before the first wait, so a failed attempt uses up the interval as well.
    lastAttemptMs_ = clock_->nowMs();
    try {
        PlainHeaders headers{{"Cache-Control", "no-cache"}};
        // The tag is sent only with a manifest in the store: a 304 in answer to a lone tag would
        // leave nothing to use.
        if (store_->exists(kManifestName)) {
            if (const std::optional<QByteArray> tag = store_->read(kEtagName); tag && !tag->isEmpty()) {
                headers.append({"If-None-Match", *tag});
            }
        }
        const PlainReply reply =
            co_await sendWithin(*http_, *clock_, kManifestLimitMs, PlainRequest::get(manifestUrl_, headers));
        if (!*alive) {
            co_return;
        }
        if (reply.status == 304 || reply.status == 404) {
            co_return;
        }
        if (reply.status != 200) {
            warn(QStringLiteral("HTTP %1").arg(reply.status));
            co_return;
        }
        const ContentManifest fresh = ContentManifest::parse(reply.body);
        // Eager files one after the other, in a fixed order; one missing file keeps the old manifest.
        QStringList paths = fresh.files.keys();
        paths.sort();
        for (const QString& path : paths) {
            const ContentFile& file = fresh.files[path];
            // Being present under the hash is enough to skip a file, because get writes a body
            // under that name only after its hash matched.
            if (!file.eager || store_->exists(file.sha256)) {
                continue;
            }
            async::SharedResult<std::optional<QByteArray>> pending = fetch(file);
            const std::optional<QByteArray> bytes = co_await pending;
            if (!*alive) {
                co_return;
            }
            if (!bytes) {
                // The download logged its failure; fetched files stay stored for the next attempt.
                co_return;
            }
        }
        // The manifest goes before its tag. A stop between the two leaves a new manifest with an
        // old tag, which costs one more full answer; the other order could pair the old manifest
        // with the new tag, and 304 answers would then keep it in place.
        store_->write(kManifestName, reply.body);
        if (const std::optional<QByteArray> tag = reply.header("etag")) {
            store_->write(kEtagName, *tag);
        } else {
            store_->remove(kEtagName);
        }
        manifest_ = fresh;
        // Runs last, so files of the old manifest stay available until the new one has taken over.
        prune(fresh);
    } catch (...) {
        if (*alive) {
            warn(QStringLiteral("not refreshed: ") + failureText(std::current_exception()));
        }
    }
}

// Whatever is not named by the manifest goes, including ".partial" left-overs. A write never
// suspends, so on the one thread used here no partial file is in progress at this point.
void RemoteContent::prune(const ContentManifest& manifest) {
    QSet<QString> keep{kManifestName, kEtagName};
    for (const ContentFile& file : manifest.files) {
        keep.insert(file.sha256);
    }
    for (const QString& name : store_->names()) {
        if (!keep.contains(name)) {
            store_->remove(name);
        }
    }
}

// Keyed by hash, not path, so two paths with equal content share a transfer.
async::SharedResult<std::optional<QByteArray>> RemoteContent::fetch(const ContentFile& file) {
    if (const auto running = downloads_.constFind(file.sha256); running != downloads_.constEnd()) {
        return *running;
    }
    async::SharedResult<std::optional<QByteArray>> pending = async::shared(get(file));
    // get may finish without suspending, and its removal from downloads_ has then already run.
    // Inserting the result now would leave it there for good, and a failure would be repeated to
    // later callers.
    if (!pending.isReady()) {
        downloads_.insert(file.sha256, pending);
    }
    return pending;
}

// Takes the entry by value, since a reference could dangle once the coroutine has suspended.
QCoro::Task<std::optional<QByteArray>> RemoteContent::get(ContentFile file) {
    std::shared_ptr<bool> alive = alive_;
    std::optional<QByteArray> accepted;
    try {
        QUrl url = filesBase();
        url.setPath(url.path() + QLatin1Char('/') + file.sha256);
        const PlainReply reply = co_await sendWithin(*http_, *clock_, kFileLimitMs, PlainRequest::get(url));
        if (reply.status != 200) {
            warn(QStringLiteral("file HTTP %1").arg(reply.status));
        } else if (reply.body.size() == file.size) {
            const QString hash = co_await hashOf(reply.body);
            if (*alive && hash == file.sha256) {
                store_->write(file.sha256, reply.body);
                // Set only after the write succeeded: when the disk refuses, callers get nothing
                // rather than bytes that are not stored.
                accepted = reply.body;
            }
        }
    } catch (...) {
        if (*alive) {
            warn(QStringLiteral("download failed: ") + failureText(std::current_exception()));
        }
    }
    if (*alive) {
        // Removed on success and failure alike, so a later request for a failed file starts a new
        // transfer.
        downloads_.remove(file.sha256);
    }
    co_return accepted;
}

QString RemoteContent::sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Static, so it touches no member and can finish after the object is gone. Small bodies are hashed
// in place without suspending.
QCoro::Task<QString> RemoteContent::hashOf(QByteArray bytes) {
    if (!hashesOnWorker(bytes.size())) {
        co_return sha256(bytes);
    }
    // The worker gets its own copy of the bytes and hands back only the text.
    QFuture<QString> hashing = QtConcurrent::run([bytes] { return sha256(bytes); });
    const QString hash = co_await qCoro(hashing).waitForFinished();
    co_return hash;
}

}  // namespace zt
