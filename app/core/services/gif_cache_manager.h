#pragma once
// The disk cache of GIF pictures: the named cache "zantuGifCache" (entries kept two days, at most 60), in
// that folder directly under the user's cache folder. Created on first use; one for the whole process.

#include <QLatin1StringView>

#include "core/storage/app_directories.h"
#include "libs/image_cache/cache_manager.h"

namespace zt {

class GifCacheManager {
public:
    GifCacheManager() = delete;

    static constexpr QLatin1StringView kCacheKey{"zantuGifCache"};
    static constexpr qint64 kStalePeriodSeconds = 172'800;
    static constexpr int kMaxObjects = 60;

    static image_cache::CacheManager& instance() {
        static image_cache::CacheManager manager(
            image_cache::CacheConfig{QString(kCacheKey), kStalePeriodSeconds, kMaxObjects},
            AppDirectories::system().temporary);
        return manager;
    }
};

}  // namespace zt
