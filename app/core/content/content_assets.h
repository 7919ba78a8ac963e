#pragma once
// The front of published content that the rest of the application reads assets through.
//
//     co_await ContentAssets::open(opening);                  // at start, after AppVersion::load
//     QString text = co_await ContentAssets::startup().loadString(path);   // never the network
//     QByteArray art = co_await ContentAssets::bundle().loadBytes(path);   // may download
//     ContentAssets::refresh();                               // after the first frame, on return
//
// A path that the current manifest lists is served from its stored published file; the start-up
// bundle falls back to the build's own asset otherwise, the downloading bundle fetches a listed
// file it does not have (in the background when the build has its own copy meanwhile). With
// nothing installed both bundles are the build's own assets. `open` never fails: every failure
// is logged and leaves nothing installed or the empty manifest.

#include <memory>

#include "core/content/asset_source.h"

namespace zt::async {
class Clock;
}

namespace zt {

class PlainHttp;
class RemoteContent;

// An asset source over published content with the build's own assets behind it.
class ContentBundle final : public AssetSource {
public:
    ContentBundle(std::shared_ptr<RemoteContent> content, AssetSource& fallback, bool download);

    // Listed paths: the bytes of loadBytes decoded as UTF-8 and never cached; else the fallback's
    // read (with the caller's cache flag).
    QCoro::Task<QString> loadString(QString path, bool cache = true) override;
    // Not listed: the fallback's. Listed: the stored file; else the build's own copy (starting a
    // download when downloading); else, when downloading, the downloaded file; else the fallback's
    // failure as a missing asset.
    QCoro::Task<QByteArray> loadBytes(QString path) override;

    bool downloads() const { return download_; }

private:
    std::shared_ptr<RemoteContent> content_;
    AssetSource& fallback_;
    bool download_;
};

// What the start-up opening of published content takes from its caller.
struct ContentOpening {
    // The content base (CONTENT_BASE_URL); empty: the kept manifest is used, never refreshed.
    QString contentBase;
    // The folder "published_content" goes under; empty: the application support folder.
    QString directory;
    std::shared_ptr<PlainHttp> http;  // a network client when null
    async::Clock* clock = nullptr;    // the default clock when null
};

class ContentAssets {
public:
    static constexpr qint64 kFontWaitMs = 500;

    ContentAssets() = delete;

    // Opens the store, reads the kept manifest of "<base>/<ENVIRONMENT or prod>/<version>/manifest.json"
    // and installs it, then loads its fonts for at most 500 ms (the rest finish in the background).
    static QCoro::Task<void> open(ContentOpening opening = {});
    // Installs published content (null uninstalls) and builds the two bundles over it.
    static void use(std::shared_ptr<RemoteContent> content);
    static bool installed();
    static RemoteContent* content();

    // Whether published content is installed and its manifest lists the path.
    static bool has(const QString& path);
    // Starts a refresh of the installed content without waiting; nothing when none is installed.
    static void refresh();

    // The downloading bundle, or the build's own assets when nothing is installed.
    static AssetSource& bundle();
    // The non-downloading bundle, or the build's own assets when nothing is installed.
    static AssetSource& startup();
    // The build's own assets.
    static AssetSource& builtIn();
};

// Registers the family from the stored files of the paths (never downloading); true when at least
// one file was added. The family's name resolves to the fonts added even when the files name
// themselves otherwise.
bool loadContentFont(RemoteContent& content, const QString& family, const QStringList& paths);

}  // namespace zt
