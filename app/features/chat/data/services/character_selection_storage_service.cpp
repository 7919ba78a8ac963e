/*
 * Keeps speaker choices in the preferences store under keys built from the bound account and the
 * chat. The constructor and useAccount set that account, and the loads and saves check it before
 * touching the store. Binding a new account also moves the old device-wide values to keys made by
 * the same builders that the loads use, so a moved value is found without further work. Exceptions
 * derived from std::exception stop inside the loads and saves, so callers get a default instead of
 * a throw.
 */
#include "features/chat/data/services/character_selection_storage_service.h"

#include <QLoggingCategory>
#include <exception>

#include "core/storage/account_prefs.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {
Q_LOGGING_CATEGORY(lcSpeakers, "zt.chat.speakers")

const QString kLegacySpeaker = QStringLiteral("chat_speaker_");
const QString kLegacyRecentOrder = QStringLiteral("chat_recent_order_");
const QString kLegacyRemember = QStringLiteral("remember_speaker");
const QString kLegacySelection = QStringLiteral("chat_character_selection_");

// The plain dot can separate the two ids because prefs::key encodes each one. Joined raw, user
// "u1.c2" with chat "x" and user "u1" with chat "c2.x" would both end in "u1.c2.x" and share one
// entry.
QString perChat(QStringView prefix, const QString& userId, const QString& chatId) {
    const QString account = prefs::key(prefix, userId) + QLatin1Char('.');
    return prefs::key(account, chatId);
}

void logFailure(const char* prefix, const std::exception& e) {
    qCWarning(lcSpeakers).noquote() << QString::fromUtf8(prefix) + QString::fromUtf8(e.what());
}
}  // namespace

QString CharacterSelectionStorageService::speakerKey(const QString& userId, const QString& chatId) {
    return perChat(u"chat_speaker.", userId, chatId);
}

QString CharacterSelectionStorageService::recentOrderKey(const QString& userId, const QString& chatId) {
    return perChat(u"chat_recent_order.", userId, chatId);
}

QString CharacterSelectionStorageService::rememberKey(const QString& userId) {
    return prefs::key(u"remember_speaker.", userId);
}

CharacterSelectionStorageService::CharacterSelectionStorageService(prefs::Preferences& preferences)
    : preferences_(preferences) {
    // account_ is still empty here, so a signed-in id goes through the full binding, including the
    // take-over.
    useAccount(AccountPrefs::signedIn(preferences_));
}

void CharacterSelectionStorageService::useAccount(const std::optional<QString>& userId) {
    // An empty id is turned into no account before the comparison, so passing "" while signed out
    // counts as no change.
    const std::optional<QString> next = userId && !userId->isEmpty() ? userId : std::optional<QString>();
    if (next == account_) {
        return;
    }
    account_.reset();
    if (!next) {
        return;
    }
    // The account is set before the take-over and stays bound if that throws: the failure is
    // logged, and loads and saves go on working under the account's keys.
    account_ = next;
    try {
        takeOverDeviceValues(*next);
    } catch (const std::exception& e) {
        logFailure("❌ Error taking over the device's speakers: ", e);
    }
}

void CharacterSelectionStorageService::takeOverDeviceValues(const QString& userId) {
    // The callback turns the chat id left after the old prefix into the account's key, so
    // "chat_speaker_abc" becomes speakerKey(userId, "abc"). New keys have a dot where the old
    // prefix ends in an underscore, so they don't match it.
    AccountPrefs::adoptAll(
        preferences_, [&userId](const QString& chatId) { return speakerKey(userId, chatId); },
        kLegacySpeaker);
    AccountPrefs::adoptAll(
        preferences_, [&userId](const QString& chatId) { return recentOrderKey(userId, chatId); },
        kLegacyRecentOrder);
    // The old name is one whole key, not a prefix. It is also the beginning of the new
    // "remember_speaker." keys, so a prefix match would catch those too.
    AccountPrefs::adopt(preferences_, rememberKey(userId), kLegacyRemember);
    for (const QString& key : preferences_.keys()) {
        if (key.startsWith(kLegacySelection)) {
            preferences_.remove(key);
        }
    }
}

Speaker CharacterSelectionStorageService::loadSpeaker(const QString& chatId) const {
    if (!account_) {
        return Speaker::yourself();
    }
    try {
        return Speaker::decode(preferences_.getString(speakerKey(*account_, chatId)));
    } catch (const std::exception& e) {
        logFailure("❌ Error loading who the player writes as: ", e);
        return Speaker::yourself();
    }
}

void CharacterSelectionStorageService::saveSpeaker(const QString& chatId, const Speaker& speaker) {
    if (!account_) {
        return;
    }
    try {
        const QString key = speakerKey(*account_, chatId);
        // The user as themself has no stored form, so the key is removed; loadSpeaker reads a
        // missing key as the same speaker.
        if (const std::optional<QString> stored = speaker.encode()) {
            preferences_.setString(key, *stored);
        } else {
            preferences_.remove(key);
        }
    } catch (const std::exception& e) {
        logFailure("❌ Error saving who the player writes as: ", e);
    }
}

QStringList CharacterSelectionStorageService::loadRecentOrder(const QString& chatId) const {
    if (!account_) {
        return {};
    }
    try {
        return preferences_.getStringList(recentOrderKey(*account_, chatId)).value_or(QStringList());
    } catch (const std::exception& e) {
        logFailure("❌ Error loading recent order: ", e);
        return {};
    }
}

void CharacterSelectionStorageService::saveRecentOrder(const QString& chatId,
                                                       const QStringList& characterIds) {
    if (!account_) {
        return;
    }
    try {
        // The list replaces the stored one as given; ordering and duplicates are up to the caller.
        preferences_.setStringList(recentOrderKey(*account_, chatId), characterIds);
    } catch (const std::exception& e) {
        logFailure("❌ Error saving recent order: ", e);
    }
}

bool CharacterSelectionStorageService::remembersSpeaker() const {
    if (!account_) {
        return true;
    }
    try {
        // Remembering is on until false is stored: no account, no value and a failed read all
        // answer true.
        return preferences_.getBool(rememberKey(*account_)).value_or(true);
    } catch (const std::exception&) {
        return true;
    }
}

void CharacterSelectionStorageService::setRemembersSpeaker(bool value) {
    if (!account_) {
        return;
    }
    try {
        preferences_.setBool(rememberKey(*account_), value);
    } catch (const std::exception& e) {
        logFailure("❌ Error saving the remember setting: ", e);
    }
}

}  // namespace zt
