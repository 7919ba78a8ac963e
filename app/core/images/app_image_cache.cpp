/*
 * Holds the one disk cache of network pictures and passes size limits and clearing on to the
 * shared memory cache.
 */
#include "core/images/app_image_cache.h"

#include "core/storage/app_directories.h"
#include "libs/image_cache/image_pipeline.h"

namespace zt {

image_cache::CacheManager& AppImageCache::manager() {
    static image_cache::CacheManager instance(
        image_cache::CacheConfig{QString(kCacheKey), kStalePeriodSeconds, kMaxObjects},
        AppDirectories::system().temporary);
    return instance;
}

void AppImageCache::configure() {
    // Called for its side effect: the disk cache exists before the first picture asks.
    manager();
    image_cache::ImageMemoryCache::instance().setLimits(kMemoryBytes, kMemoryEntries);
}

void AppImageCache::clearMemory() {
    image_cache::ImageMemoryCache::instance().clear();
}

}  // namespace zt
