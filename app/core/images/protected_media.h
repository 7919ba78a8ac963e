#pragma once
// What counts as the signed-in user's own pictures, which live longer in the protected disk cache
// (ProtectedCacheManager): the image ids of their characters' avatars (keys) and the addresses of
// their profile pictures (URLs).
//
//     ProtectedMedia::load(preferences);          // at start, before any picture shows
//     ProtectedMedia::addKey(character.avatarImageId);
//     ProtectedMedia::isProtected(key, url);       // AppImages::managerFor asks this
//
// Both sets mirror the string lists "protected_media_keys" and "protected_media_urls" of the
// preferences store after every change (order has no meaning). Changes made before `load` stay in
// memory only. UI thread only.

#include <QSet>
#include <QString>
#include <optional>

namespace zt::prefs {
class Preferences;
}

namespace zt {

class ProtectedMedia {
public:
    ProtectedMedia() = delete;

    static constexpr const char* kKeysKey = "protected_media_keys";
    static constexpr const char* kUrlsKey = "protected_media_urls";

    // Keeps the store and adds its stored lists (absent lists count as empty).
    static void load(prefs::Preferences& preferences);
    static bool isProtected(const std::optional<QString>& cacheKey, const QString& url);
    // Ignored when empty; stores both lists when the value was new.
    static void addUrl(const std::optional<QString>& url);
    static void addKey(const std::optional<QString>& cacheKey);
    // Empties and stores both lists.
    static void clear();

    static const QSet<QString>& keys();
    static const QSet<QString>& urls();
    // Tests: forgets the store and both sets without writing anything.
    static void resetForTests();
};

}  // namespace zt
