#include "features/chat/data/datasources/sync_markers.h"

#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt::sync_markers {

namespace {

constexpr QStringView kPrefixes[] = {kSyncedUpTo, kFetchedBeginning, kReactionsSyncedTo};

// The chat id of a marker key, or none for any other key.
std::optional<QString> chatOf(const QString& key) {
    for (QStringView prefix : kPrefixes) {
        if (key.startsWith(prefix)) {
            // A key under a marker prefix that prefs::key() could not have made still belongs to the
            // markers; its raw rest stands for the chat.
            return prefs::idFromKey(prefix, key).value_or(key.mid(prefix.size()));
        }
    }
    return std::nullopt;
}

}  // namespace

QString syncedUpToKey(const QString& chatId) {
    return prefs::key(kSyncedUpTo, chatId);
}

QString fetchedBeginningKey(const QString& chatId) {
    return prefs::key(kFetchedBeginning, chatId);
}

QString reactionsSyncedToKey(const QString& chatId) {
    return prefs::key(kReactionsSyncedTo, chatId);
}

void forgetChat(prefs::Preferences& preferences, const QString& chatId) {
    preferences.remove(syncedUpToKey(chatId));
    preferences.remove(fetchedBeginningKey(chatId));
    preferences.remove(reactionsSyncedToKey(chatId));
}

void forgetAll(prefs::Preferences& preferences) {
    for (const QString& key : preferences.keys()) {
        if (chatOf(key)) {
            preferences.remove(key);
        }
    }
}

void forgetAllBut(prefs::Preferences& preferences, const QSet<QString>& liveChatIds) {
    for (const QString& key : preferences.keys()) {
        const auto chat = chatOf(key);
        if (chat && !liveChatIds.contains(*chat)) {
            preferences.remove(key);
        }
    }
}

}  // namespace zt::sync_markers
