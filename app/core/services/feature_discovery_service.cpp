#include "core/services/feature_discovery_service.h"

#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Keys whose presence shows that the application ran on this device before (other parts own them).
const QStringList& earlierRunMarkers() {
    static const QStringList keys = {
        QStringLiteral("credits_balance"),
        QStringLiteral("push_install_id"),
        QStringLiteral("recent_emojis"),
        QStringLiteral("user_emojis_cache"),
        QStringLiteral("content_filter_enabled"),
        QStringLiteral("content_filter_birthdate"),
        QStringLiteral("app_locale"),
    };
    return keys;
}

}  // namespace

FeatureDiscoveryService::FeatureDiscoveryService(prefs::Preferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences) {}

const QStringList& FeatureDiscoveryService::knownFeatures() {
    static const QStringList ids = {
        QStringLiteral("dice.menu"),
        QStringLiteral("dice.tray"),
        QStringLiteral("themes.tab"),
        QStringLiteral("themes.row"),
        QStringLiteral("chat_picture.menu"),
        QStringLiteral("chat_picture.row"),
        QStringLiteral("roles.chat_menu"),
        QStringLiteral("roles.settings_item"),
        QStringLiteral("roles.row"),
        QStringLiteral("channel_backgrounds.chat_menu"),
        QStringLiteral("channel_backgrounds.settings_item"),
        QStringLiteral("channel_backgrounds.row"),
        QStringLiteral("dm_character.button"),
        QStringLiteral("jump_to_author.menu_item"),
    };
    return ids;
}

QCoro::Task<> FeatureDiscoveryService::initialize() {
    if (preferences_.getBool(kBaselineKey).value_or(false)) {
        co_return;
    }
    bool ranBefore = false;
    for (const QString& key : earlierRunMarkers()) {
        ranBefore = ranBefore || preferences_.contains(key);
    }
    if (!ranBefore) {
        for (const QString& id : knownFeatures()) {
            preferences_.setBool(seenKey(id), true);
        }
    }
    preferences_.setBool(kBaselineKey, true);
    co_return;
}

bool FeatureDiscoveryService::isUnseen(const QString& featureId) const {
    if (!knownFeatures().contains(featureId)) {
        return false;
    }
    if (!preferences_.contains(seenKey(featureId))) {
        return true;
    }
    // A value of another type reads as a failure, which counts as seen.
    const std::optional<bool> seen = preferences_.getBool(seenKey(featureId));
    return seen.has_value() && !*seen;
}

bool FeatureDiscoveryService::anyUnseen(const QStringList& featureIds) const {
    for (const QString& id : featureIds) {
        if (isUnseen(id)) {
            return true;
        }
    }
    return false;
}

void FeatureDiscoveryService::markSeen(const QString& featureId) {
    if (!isUnseen(featureId)) {
        return;
    }
    preferences_.setBool(seenKey(featureId), true);
    Q_EMIT changed();
}

void FeatureDiscoveryService::markAllSeen(const QStringList& featureIds) {
    bool any = false;
    for (const QString& id : featureIds) {
        if (isUnseen(id)) {
            preferences_.setBool(seenKey(id), true);
            any = true;
        }
    }
    if (any) {
        Q_EMIT changed();
    }
}

}  // namespace zt
