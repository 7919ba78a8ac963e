/*
 * Keeps "new" marks in the preferences store, by two separate schemes. Feature dots are one
 * boolean per known id, and a missing key means unseen. New catalogue items are compared with the
 * ids stored for their page and are shown only to the account recorded as their owner.
 * initialize() has to finish before the item methods are of use, since it loads the list and
 * settles the owner. Visits, followed leads and seen marks write to the store first and then emit
 * changed().
 */
#include "core/services/feature_discovery_service.h"

#include <QTimer>

#include "core/cosmetics/cosmetics_catalog.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Keys whose presence shows that the application ran on this device before (other parts own them).
const QStringList& earlierRunMarkers() {
    // Only the presence of a key counts, whatever its value.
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

const NewItemsPage& FeatureDiscoveryService::customizePage() {
    // The order of the kinds matters: pageItems() returns the items in this order.
    static const NewItemsPage page = [] {
        NewItemsPage built{QStringLiteral("customize"), {}};
        for (const CosmeticKind kind :
             {CosmeticKind::border, CosmeticKind::avatarEffect, CosmeticKind::profileEffect,
              CosmeticKind::bubble, CosmeticKind::cardFrame, CosmeticKind::nameplate}) {
            built.kinds.append(wireName(kind));
        }
        return built;
    }();
    return page;
}

const NewItemsPage& FeatureDiscoveryService::nameFontsPage() {
    static const NewItemsPage page{QStringLiteral("name_fonts"),
                                   {wireName(CosmeticKind::nameFont), wireName(CosmeticKind::nameFrame)}};
    return page;
}

const NewItemsLead& FeatureDiscoveryService::nameFontsLead() {
    static const NewItemsLead lead{QStringLiteral("name_fonts.button"), nameFontsPage()};
    return lead;
}

QCoro::Task<> FeatureDiscoveryService::initialize(AssetSource* source) {
    // Read before the wait below, so that ownership goes to the account of this start even if
    // another one signs in while the list loads.
    const std::optional<QString> userId = preferences_.getString(QStringLiteral("cached_user_id"));
    QCoro::Task<NewItems> loading = NewItems::load(source);
    // The baseline key, once written, settles this for good. Without it any earlier key will do: a
    // store holding just "app_locale" counts as an existing install and gets its dots.
    bool existing = preferences_.getBool(kBaselineKey).value_or(false);
    if (!existing) {
        for (const QString& key : earlierRunMarkers()) {
            existing = existing || preferences_.contains(key);
        }
        if (!existing) {
            for (const QString& id : knownFeatures()) {
                preferences_.setBool(seenKey(id), true);
            }
        }
        // Written for both kinds of install. Without it, a fresh install that later gained one of
        // the marker keys would be judged again at the next start.
        preferences_.setBool(kBaselineKey, true);
    }
    // decideOwner() signs the loaded list, so it can run only after this.
    newItems_ = co_await std::move(loading);
    decideOwner(userId, existing);
}

void FeatureDiscoveryService::decideOwner(const std::optional<QString>& userId, bool existingInstall) {
    const QString release = newItems_.signature(newItems_.kinds());
    // An empty list decides nothing. A list already decided on keeps its owner, so an account that
    // signs in later does not take the marks over.
    if (release.isEmpty() || preferences_.getString(kReleaseKey) == std::optional<QString>(release)) {
        return;
    }
    // The items of a new list are new only for the account signed in when an existing install
    // first runs with it.
    if (existingInstall && userId && !userId->isEmpty()) {
        preferences_.setString(kOwnerKey, *userId);
    } else {
        // Drops the owner of an earlier list too; without an owner unseenItems() returns nothing
        // for anyone.
        preferences_.remove(kOwnerKey);
    }
    // Stored even when nobody became owner, so each list is decided once.
    preferences_.setString(kReleaseKey, release);
}

QStringList FeatureDiscoveryService::pageItems(const NewItemsPage& page) const {
    QStringList items;
    for (const QString& kind : page.kinds) {
        for (const QString& id : newItems_.of(kind)) {
            // An id listed under two kinds of the page appears once, at its first place.
            if (!items.contains(id)) {
                items.append(id);
            }
        }
    }
    return items;
}

QStringList FeatureDiscoveryService::unseenItems(const NewItemsPage& page) const {
    const QStringList items = pageItems(page);
    if (items.isEmpty()) {
        return {};
    }
    const std::optional<QString> owner = preferences_.getString(kOwnerKey);
    const std::optional<QString> user = preferences_.getString(QStringLiteral("cached_user_id"));
    // Signed out, without an owner or under another account, nothing counts as new.
    if (!owner || !user || *owner != *user) {
        return {};
    }
    const QStringList seen = preferences_.getStringList(pageSeenKey(page.id)).value_or(QStringList());
    QStringList unseen;
    for (const QString& id : items) {
        if (!seen.contains(id)) {
            unseen.append(id);
        }
    }
    return unseen;
}

QSet<QString> FeatureDiscoveryService::visitNewItems(const NewItemsPage& page) {
    const QStringList unseen = unseenItems(page);
    if (unseen.isEmpty()) {
        return {};
    }
    // The whole current list is stored, not just the unseen part, and it replaces the old one.
    // With "a" seen and the list now [b, a], the visit returns {b} and stores [a, b].
    QStringList all = pageItems(page);
    all.sort();
    preferences_.setStringList(pageSeenKey(page.id), all);
    // Listeners hear of it on the next turn: this visit still badges what it was given.
    QTimer::singleShot(0, this, [this] { Q_EMIT changed(); });
    return QSet<QString>(unseen.begin(), unseen.end());
}

bool FeatureDiscoveryService::showsLead(const NewItemsLead& lead) const {
    if (unseenItems(lead.page).isEmpty()) {
        return false;
    }
    // A lead never followed has no stored value, which differs from any signature, so its dot
    // shows. followLead() stores the current signature, and a changed list brings the dot back.
    return preferences_.getString(leadKey(lead.id)) !=
           std::optional<QString>(newItems_.signature(lead.page.kinds));
}

void FeatureDiscoveryService::followLead(const NewItemsLead& lead) {
    // A lead without a dot is left alone, so following it again neither writes nor notifies.
    if (!showsLead(lead)) {
        return;
    }
    preferences_.setString(leadKey(lead.id), newItems_.signature(lead.page.kinds));
    Q_EMIT changed();
}

bool FeatureDiscoveryService::isUnseen(const QString& featureId) const {
    // Unknown ids count as seen, so a mistyped id shows no dot, and markSeen() writes no key for
    // it.
    if (!knownFeatures().contains(featureId)) {
        return false;
    }
    if (!preferences_.contains(seenKey(featureId))) {
        return true;
    }
    // A value of another type reads as a failure, which counts as seen.
    const std::optional<bool> seen = preferences_.getBool(seenKey(featureId));
    // A stored false still counts as unseen, just like a missing key.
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
    // One signal for the whole list, sent after the last write, so listeners find all marks in
    // place.
    if (any) {
        Q_EMIT changed();
    }
}

}  // namespace zt
