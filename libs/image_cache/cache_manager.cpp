#include "libs/image_cache/cache_manager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace zt::image_cache {

CacheManager::CacheManager(CacheConfig config, QString root)
    : config_(std::move(config)), folder_(root + QLatin1Char('/') + config_.key) {}

CacheManager::~CacheManager() = default;

QString CacheManager::filePathFor(const QString& key) const {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder_ + QLatin1Char('/') + QString::fromLatin1(digest.left(40));
}

QCoro::Task<void> CacheManager::removeFile(QString key) {
    const QString path = filePathFor(key);
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        throw CacheError("could not remove a cached file");
    }
    co_return;
}

}  // namespace zt::image_cache
