#pragma once
// The default disk cache of network pictures: the named cache "libCachedImageData" (entries kept 30 days,
// at most 4000), in that folder directly under the user's cache folder. Created on first use; the same
// object for the life of the process.

#include <QLatin1StringView>

#include "libs/image_cache/cache_manager.h"

namespace zt {

class AppImageCache {
public:
    AppImageCache() = delete;

    static constexpr QLatin1StringView kCacheKey{"libCachedImageData"};
    static constexpr qint64 kStalePeriodSeconds = 2'592'000;
    static constexpr int kMaxObjects = 4000;

    static image_cache::CacheManager& manager();
};

}  // namespace zt
