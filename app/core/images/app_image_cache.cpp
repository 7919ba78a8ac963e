#include "core/images/app_image_cache.h"

#include "core/storage/app_directories.h"

namespace zt {

image_cache::CacheManager& AppImageCache::manager() {
    static image_cache::CacheManager instance(
        image_cache::CacheConfig{QString(kCacheKey), kStalePeriodSeconds, kMaxObjects},
        AppDirectories::system().temporary);
    return instance;
}

}  // namespace zt
