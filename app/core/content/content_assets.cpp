#include "core/content/content_assets.h"

#include "core/content/remote_content.h"

namespace zt {

namespace {

struct Installed {
    std::shared_ptr<const RemoteContent> content;
    std::unique_ptr<ContentBundle> startup;
};

Installed& installedContent() {
    static Installed installed;
    return installed;
}

}  // namespace

ContentBundle::ContentBundle(std::shared_ptr<const RemoteContent> content, AssetSource& fallback)
    : content_(std::move(content)), fallback_(fallback) {}

QCoro::Task<QString> ContentBundle::loadString(QString path, bool cache) {
    if (content_ && content_->has(path)) {
        if (const std::optional<QByteArray> stored = content_->cached(path)) {
            co_return QString::fromUtf8(*stored);
        }
    }
    co_return co_await fallback_.loadString(std::move(path), cache);
}

void ContentAssets::use(std::shared_ptr<const RemoteContent> content) {
    Installed& installed = installedContent();
    installed.startup = content ? std::make_unique<ContentBundle>(content, builtIn()) : nullptr;
    installed.content = std::move(content);
}

bool ContentAssets::installed() {
    return installedContent().content != nullptr;
}

bool ContentAssets::has(const QString& path) {
    const Installed& installed = installedContent();
    return installed.content && installed.content->has(path);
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

}  // namespace zt
