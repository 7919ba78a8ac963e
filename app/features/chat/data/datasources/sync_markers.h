#pragma once
// The three per-chat sync markers of the message cache, kept in the preferences store:
//   "chat_synced_up_to_" + chat id        integer, ms since 1970: history is complete up to here
//   "chat_fetched_beginning_" + chat id   boolean: the chat's first message has been fetched
//   "chat_reactions_synced_to_" + chat id integer: the service's reaction-change mark
// The chat id part is composed with prefs::key(), so an id can never reach into another key.
//
// Markers describe the rows of the message cache: whatever empties those rows (a chat's purge, a cache
// schema reset, sign-out) forgets the markers with them, or the next fetch would trust a history that is
// no longer there and leave a gap.

#include <QSet>
#include <QString>
#include <QStringView>

namespace zt::prefs {
class Preferences;
}

namespace zt::sync_markers {

inline constexpr QStringView kSyncedUpTo = u"chat_synced_up_to_";
inline constexpr QStringView kFetchedBeginning = u"chat_fetched_beginning_";
inline constexpr QStringView kReactionsSyncedTo = u"chat_reactions_synced_to_";

QString syncedUpToKey(const QString& chatId);
QString fetchedBeginningKey(const QString& chatId);
QString reactionsSyncedToKey(const QString& chatId);

// Removes the chat's three markers.
void forgetChat(prefs::Preferences& preferences, const QString& chatId);
// Removes the markers of every chat; other keys stay.
void forgetAll(prefs::Preferences& preferences);
// Removes the markers of every chat whose id is not in `liveChatIds`.
void forgetAllBut(prefs::Preferences& preferences, const QSet<QString>& liveChatIds);

}  // namespace zt::sync_markers
