#pragma once
// The default disk cache of network pictures: the named cache "libCachedImageData" (entries kept 30 days,
// at most 4000), in that folder directly under the user's cache folder. Created on first use; the same
// object for the life of the process. `configure` (once, at start) sets the limits of the memory
// cache of decoded pictures; `clearMemory` empties it (views keep the pictures they already show).

#include <QLatin1StringView>

#include "libs/image_cache/cache_manager.h"

namespace zt {

class AppImageCache {
public:
    AppImageCache() = delete;

    static constexpr QLatin1StringView kCacheKey{"libCachedImageData"};
    static constexpr qint64 kStalePeriodSeconds = 2'592'000;
    static constexpr int kMaxObjects = 4000;
    static constexpr qint64 kMemoryBytes = 209'715'200;  // 200 MiB
    static constexpr int kMemoryEntries = 4000;

    static image_cache::CacheManager& manager();
    // The default cache of every network picture view that names none, and the memory-cache limits.
    static void configure();
    static void clearMemory();
};

}  // namespace zt
