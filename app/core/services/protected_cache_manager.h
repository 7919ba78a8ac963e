#pragma once
// The disk cache of the signed-in user's own pictures (ProtectedMedia decides which): the named cache
// "zantuProtectedImages" (entries kept 365 days, at most 500), in that folder directly under the
// user's cache folder. Created on first use; one for the whole process; emptied on sign-out.

#include <QLatin1StringView>

#include "core/storage/app_directories.h"
#include "libs/image_cache/cache_manager.h"

namespace zt {

class ProtectedCacheManager {
public:
    ProtectedCacheManager() = delete;

    static constexpr QLatin1StringView kCacheKey{"zantuProtectedImages"};
    static constexpr qint64 kStalePeriodSeconds = 31'536'000;
    static constexpr int kMaxObjects = 500;

    static image_cache::CacheManager& instance() {
        static image_cache::CacheManager manager(
            image_cache::CacheConfig{QString(kCacheKey), kStalePeriodSeconds, kMaxObjects},
            AppDirectories::system().temporary);
        return manager;
    }
};

}  // namespace zt
