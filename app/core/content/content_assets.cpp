/*
 * Holds the process's one installed set of published content and serves assets from it, with the
 * build's own copies behind it. `open` builds the content from the kept manifest and hands it to
 * `use`, which makes two bundles over the same content, one that may download and one that may
 * not. Loads then pick between stored file, packaged copy and download, in that order. The
 * installed set is unguarded static state, so opening, replacing and reading it belong on one
 * thread.
 */
#include "core/content/content_assets.h"

#include <qcoro/qcorotimer.h>

#include <QFont>
#include <QFontDatabase>
#include <QLoggingCategory>

#include "core/app_update/app_version.h"
#include "core/app_update/plain_http.h"
#include "core/content/remote_content.h"
#include "core/errors/app_exception.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcContent)

namespace {

struct Installed {
    // Null means nothing is installed; `use` sets all three fields together, and both bundles
    // share this object.
    std::shared_ptr<RemoteContent> content;
    std::unique_ptr<ContentBundle> startup;
    std::unique_ptr<ContentBundle> bundle;
};

Installed& installedContent() {
    static Installed installed;
    return installed;
}

void warn(const QString& text) {
    qCWarning(lcContent).noquote() << QStringLiteral("⚠️ Published content: ") + text;
}

// A path segment of the manifest address, encoded so that it stays one segment.
QString segment(const QString& text) {
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}

// One family after the other, yielding to the event loop between them, so that start-up can stop
// waiting after its limit while the rest finishes in the background.
QCoro::Task<void> loadFonts(std::shared_ptr<RemoteContent> content) {
    // A copy, so that the loop does not depend on the manifest staying unchanged while the
    // coroutine is suspended.
    const QList<QPair<QString, QStringList>> fonts = content->manifest().fonts;
    for (const auto& [family, paths] : fonts) {
        try {
            if (!loadContentFont(*content, family, paths)) {
                // Thrown so that a family without a usable file is logged by the same handler as
                // other failures, after which the loop goes on to the next family.
                throw Exception(QStringLiteral("no stored file"));
            }
        } catch (...) {
            warn(QStringLiteral("font ") + family + QStringLiteral(" not loaded: ") +
                 failureText(std::current_exception()));
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
}

}  // namespace

ContentBundle::ContentBundle(std::shared_ptr<RemoteContent> content, AssetSource& fallback, bool download)
    : content_(std::move(content)), fallback_(fallback), download_(download) {}

QCoro::Task<QString> ContentBundle::loadString(QString path, bool cache) {
    if (!content_ || !content_->has(path)) {
        QString text = co_await fallback_.loadString(std::move(path), cache);
        co_return text;
    }
    // The text is not kept even when `cache` is true: a packaged copy may be served now and the
    // published one after its download, and a kept text would hide the change.
    const QByteArray bytes = co_await loadBytes(std::move(path));
    co_return QString::fromUtf8(bytes);
}

QCoro::Task<QByteArray> ContentBundle::loadBytes(QString path) {
    if (!content_ || !content_->has(path)) {
        QByteArray bytes = co_await fallback_.loadBytes(std::move(path));
        co_return bytes;
    }
    if (std::optional<QByteArray> stored = content_->cached(path)) {
        co_return *stored;
    }
    std::optional<QByteArray> own;
    try {
        // The path is copied here, not moved, because the download and the last fallback read
        // still need it.
        own = co_await fallback_.loadBytes(path);
    } catch (...) {
        // No packaged copy: counts as absent.
    }
    if (own) {
        if (download_) {
            // The published copy is fetched for the next load; this one shows the build's own.
            async::detach(content_->download(path), QStringLiteral("PublishedContent"));
        }
        co_return *own;
    }
    if (download_) {
        std::optional<QByteArray> fetched = co_await content_->download(path);
        if (fetched) {
            co_return *fetched;
        }
    }
    // The first read's exception was swallowed above, so the fallback is asked again to let its
    // own error reach the caller.
    QByteArray missing = co_await fallback_.loadBytes(std::move(path));
    co_return missing;
}

QCoro::Task<void> ContentAssets::open(ContentOpening opening) {
    try {
        std::shared_ptr<ContentStore> store = openContentStore(opening.directory);
        if (!store) {
            // Leaves before `use`, so whatever was installed before this call stays as it was.
            co_return;
        }
        const QString environment =
            dotenv::env().get(QStringLiteral("ENVIRONMENT")).value_or(QStringLiteral("prod"));
        QUrl manifestUrl;
        QString base = opening.contentBase.trimmed();
        // Removes every trailing slash, so a base ending in "content//" with environment "staging"
        // and version "1.18.0" still ends in "content/staging/1.18.0/manifest.json".
        while (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
        // An empty base leaves the address empty. Otherwise strict parsing makes a malformed base
        // an invalid address instead of a silently corrected one.
        if (!base.isEmpty()) {
            manifestUrl = QUrl(base + QLatin1Char('/') + segment(environment) + QLatin1Char('/') +
                                   segment(AppVersion::current().version) + QStringLiteral("/manifest.json"),
                               QUrl::StrictMode);
        }
        async::Clock* clock = opening.clock ? opening.clock : &async::defaultClock();
        auto content = std::make_shared<RemoteContent>(manifestUrl, std::move(store), opening.http, clock);
        // Opened before it is installed, so an exception here leaves the previous content in place
        // and readers never get content that has not been opened.
        content->open();
        use(content);
        if (content->fileCount() > 0) {
            qCInfo(lcContent).noquote()
                << QStringLiteral("📦 Published content: %1 files").arg(content->fileCount());
        }
        if (!content->manifest().fonts.isEmpty()) {
            // The shared result lets the wait end at the limit while the font coroutine runs on;
            // that coroutine holds its own shared pointer, which keeps the content alive until it
            // finishes.
            async::SharedResult<void> fonts = async::shared(loadFonts(content));
            co_await async::waitAtMost(*clock, kFontWaitMs, fonts);
        }
    } catch (...) {
        warn(QStringLiteral("not opened: ") + failureText(std::current_exception()));
    }
}

void ContentAssets::use(std::shared_ptr<RemoteContent> content) {
    Installed& installed = installedContent();
    // Both bundles copy the pointer before the last line moves it away. Replacing them destroys
    // the old ones, so references from `bundle()` or `startup()` must not be used, nor a load on
    // them still be suspended, across this call.
    installed.startup = content ? std::make_unique<ContentBundle>(content, builtIn(), false) : nullptr;
    installed.bundle = content ? std::make_unique<ContentBundle>(content, builtIn(), true) : nullptr;
    installed.content = std::move(content);
}

bool ContentAssets::installed() {
    return installedContent().content != nullptr;
}

RemoteContent* ContentAssets::content() {
    return installedContent().content.get();
}

bool ContentAssets::has(const QString& path) {
    const Installed& installed = installedContent();
    return installed.content && installed.content->has(path);
}

void ContentAssets::refresh() {
    if (RemoteContent* content = installedContent().content.get()) {
        async::detach(content->refresh(), QStringLiteral("PublishedContent"));
    }
}

AssetSource& ContentAssets::bundle() {
    Installed& installed = installedContent();
    if (installed.bundle) {
        return *installed.bundle;
    }
    return builtIn();
}

AssetSource& ContentAssets::startup() {
    Installed& installed = installedContent();
    if (installed.startup) {
        return *installed.startup;
    }
    return builtIn();
}

AssetSource& ContentAssets::builtIn() {
    return BuiltInAssets::instance();
}

bool loadContentFont(RemoteContent& content, const QString& family, const QStringList& paths) {
    QStringList loadedFamilies;
    bool added = false;
    for (const QString& path : paths) {
        const std::optional<QByteArray> bytes = content.cached(path);
        if (!bytes) {
            // A file that is not stored is passed over, so a family may be registered with only
            // some of its files.
            continue;
        }
        const int id = QFontDatabase::addApplicationFontFromData(*bytes);
        if (id < 0) {
            continue;
        }
        added = true;
        loadedFamilies += QFontDatabase::applicationFontFamilies(id);
    }
    // Needed only when no added file carries the requested name. If the files for "Foo" call
    // themselves "Foo Sans", asking for "Foo" then resolves to "Foo Sans". Several weights often
    // report the same family, hence the removal of duplicates.
    if (added && !loadedFamilies.contains(family)) {
        loadedFamilies.removeDuplicates();
        QFont::insertSubstitutions(family, loadedFamilies);
    }
    return added;
}

}  // namespace zt
