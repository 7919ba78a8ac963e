#pragma once
// The front of published content that the rest of the application reads assets through.
//
// `startup()` is the source of the catalogues read at start (themes, new items): a path that the
// kept manifest lists comes from the stored published file, any other path from the build's own
// assets; it never touches the network. With nothing installed it is the build's own assets.

#include <memory>

#include "core/content/asset_source.h"

namespace zt {

class RemoteContent;

// An asset source over published content with the build's own assets behind it. The start-up
// bundle does not download: a listed path without a stored file falls back to the packaged asset.
class ContentBundle final : public AssetSource {
public:
    ContentBundle(std::shared_ptr<const RemoteContent> content, AssetSource& fallback);

    // Listed paths: the stored file, decoded as UTF-8 and never cached; else the fallback's read
    // (with the caller's cache flag), which fails when the build has no such asset either.
    QCoro::Task<QString> loadString(QString path, bool cache = true) override;

private:
    std::shared_ptr<const RemoteContent> content_;
    AssetSource& fallback_;
};

class ContentAssets {
public:
    ContentAssets() = delete;

    // Installs the published content opened at start (null uninstalls).
    static void use(std::shared_ptr<const RemoteContent> content);
    static bool installed();

    // Whether published content is installed and its manifest lists the path.
    static bool has(const QString& path);

    // The start-up bundle, or the build's own assets when nothing is installed.
    static AssetSource& startup();
    // The build's own assets.
    static AssetSource& builtIn();
};

}  // namespace zt
