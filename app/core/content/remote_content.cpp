#include "core/content/remote_content.h"

namespace zt {

ContentStore::~ContentStore() = default;

RemoteContent::RemoteContent(ContentManifest manifest, std::shared_ptr<ContentStore> store)
    : manifest_(std::move(manifest)), store_(std::move(store)) {}

std::optional<QByteArray> RemoteContent::cached(const QString& path) const {
    const auto file = manifest_.files.constFind(path);
    if (file == manifest_.files.constEnd() || !store_) {
        return std::nullopt;
    }
    return store_->read(file->sha256);
}

}  // namespace zt
