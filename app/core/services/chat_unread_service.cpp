/*
 * Works out the unread group chats from server lists, heard messages and local reading. Lists and
 * messages put their times into the tables through note, and each new set goes through setUnread,
 * which compares, announces and saves it. Messages count only for tracked chats, so a list has to
 * come before them. A change of account empties the tables.
 */
#include "core/services/chat_unread_service.h"

#include <algorithm>

#include "core/services/chat_services_log.h"
#include "core/services/current_chat_service.h"
#include "core/storage/account_prefs.h"
#include "libs/async/clock.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

ChatUnreadService::ChatUnreadService(prefs::Preferences& preferences, async::Clock* clock,
                                     ViewingTest viewing, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      clock_(clock ? *clock : async::defaultClock()),
      viewing_(viewing ? std::move(viewing) : [](const QString& chatId) {
          return CurrentChatService::instance().isViewingChat(chatId);
      }) {
    // Shows the marks saved last time until a list arrives; they were just read from the
    // preferences, so they are not written back.
    if (const std::optional<QString> cached = AccountPrefs::signedIn(preferences_)) {
        userId_ = cached;
        setUnread(restored(*cached), false);
    }
}

ChatUnreadService::~ChatUnreadService() = default;

QString ChatUnreadService::storageKey(const QString& userId) {
    return prefs::key(u"chat_unread.", userId);
}

void ChatUnreadService::signedIn(const QString& userId) {
    // Signing in the same user again keeps the tables, the marks and listCurrent_.
    if (userId_ == userId) {
        return;
    }
    userId_ = userId;
    tracked_.clear();
    clearTables();
    // Comes before the marks change, so a listener of unreadIdsChanged already sees that they are
    // not from a fresh list.
    setListCurrent(false);
    setUnread(restored(userId), false);
}

void ChatUnreadService::reset() {
    userId_.reset();
    tracked_.clear();
    clearTables();
    // Not saved: the stored set stays for this user's next sign-in.
    setUnread({}, false);
    // Signed out, no list is awaited, so the empty set counts as current; expectList keeps to this
    // too.
    setListCurrent(true);
}

void ChatUnreadService::expectList() {
    if (userId_) {
        setListCurrent(false);
    }
}

void ChatUnreadService::knowGroups(const ChatList& chats) {
    // Told at every change of the list, nearly always with the same chats: look before rebuilding.
    qsizetype groups = 0;
    bool same = true;
    for (const Chat& chat : chats) {
        if (chat.kind != ChatKind::direct) {
            ++groups;
            if (!tracked_.contains(chat.id)) {
                same = false;
                break;
            }
        }
    }
    // Finding every listed group tracked does not show that none has left, hence the count. With a
    // and b tracked and only a listed, same stays true but 1 differs from 2, so the set is
    // rebuilt. This needs a list that names each chat once.
    if (!same || groups != tracked_.size()) {
        tracked_.clear();
        for (const Chat& chat : chats) {
            if (chat.kind != ChatKind::direct) {
                tracked_.insert(chat.id);
            }
        }
    }
    // setUnread writes the preferences even for an equal set, so it is called only when a mark has
    // to go.
    const bool allTracked = std::all_of(unreadIds_.cbegin(), unreadIds_.cend(),
                                        [this](const QString& id) { return tracked_.contains(id); });
    if (!allTracked) {
        setUnread(unreadIds_ & tracked_);
    }
}

// Builds both sets anew, so a chat absent from the list loses its mark and its tracking.
void ChatUnreadService::applyServer(const QList<Chat>& chats) {
    QSet<QString> result;
    QSet<QString> tracked;
    for (const Chat& chat : chats) {
        if (chat.kind == ChatKind::direct) {
            continue;
        }
        tracked.insert(chat.id);
        const std::optional<QDateTime>& last = chat.lastMessageAt;
        if (last) {
            note(activityAt_, chat.id, *last);
        }
        // The chat on screen is noted as read up to its last message, so the same list does not
        // mark it once the user has left it.
        if (viewing_(chat.id)) {
            if (last) {
                note(readAt_, chat.id, *last);
            }
            continue;
        }
        const auto read = readAt_.constFind(chat.id);
        const bool hasRead = read != readAt_.constEnd();
        bool unread = false;
        if (chat.unread) {
            // Only a local reading overrules the service: with the last message at 10, a reading
            // at 10 clears the mark and one at 9 does not. Without a last time, a reading of
            // whatever time is enough.
            unread = !(hasRead && (!last || read.value() >= *last));
        } else if (const auto incoming = incomingAt_.constFind(chat.id); incoming != incomingAt_.constEnd()) {
            // Counts a heard message the list did not know yet: heard at 11 with the last at 10
            // and the reading at 8 is unread; heard at 10 is not.
            unread = (!last || incoming.value() > *last) && (!hasRead || incoming.value() > read.value());
        }
        if (unread) {
            result.insert(chat.id);
        }
    }
    tracked_ = tracked;
    setUnread(result);
    // Comes last, so its listeners find the list's marks in place.
    setListCurrent(true);
}

void ChatUnreadService::onNewMessage(const QString& chatId, const QDateTime& time, const QString& senderId,
                                     bool seen) {
    // Direct chats are not put into tracked_, so they end here too.
    if (!tracked_.contains(chatId)) {
        return;
    }
    note(activityAt_, chatId, time);
    if (seen || (userId_ && senderId == *userId_)) {
        note(readAt_, chatId, time);
        if (unreadIds_.contains(chatId)) {
            // Changes a copy: setUnread compares with unreadIds_ and would emit nothing had that
            // been edited in place.
            QSet<QString> next = unreadIds_;
            next.remove(chatId);
            setUnread(next);
        }
        return;
    }
    note(incomingAt_, chatId, time);
    if (!unreadIds_.contains(chatId)) {
        QSet<QString> next = unreadIds_;
        next.insert(chatId);
        setUnread(next);
    }
}

void ChatUnreadService::markRead(const QString& chatId) {
    // Reads up to the newest known message, not up to now, so a local clock running ahead does not
    // hide later messages. The clock serves only chats without known activity.
    note(readAt_, chatId, activityAt_.value(chatId, clock_.now()));
    if (!unreadIds_.contains(chatId)) {
        return;
    }
    // Widgets are never mid-build here, so the mark goes at once.
    QSet<QString> next = unreadIds_;
    next.remove(chatId);
    setUnread(next);
}

void ChatUnreadService::setUnread(const QSet<QString>& ids, bool save) {
    if (ids != unreadIds_) {
        unreadIds_ = ids;
        Q_EMIT unreadIdsChanged();
    }
    if (save && userId_) {
        QStringList list(unreadIds_.cbegin(), unreadIds_.cend());
        // A QSet has no fixed order; sorting makes equal sets save as equal lists.
        list.sort();
        preferences_.setStringList(storageKey(*userId_), list);
    }
}

void ChatUnreadService::setListCurrent(bool current) {
    if (current != listCurrent_) {
        listCurrent_ = current;
        Q_EMIT listCurrentChanged();
    }
}

QSet<QString> ChatUnreadService::restored(const QString& userId) const {
    const QString key = storageKey(userId);
    // A missing key is normal for a new user and stays silent; only a value of another type is
    // logged.
    if (!preferences_.contains(key)) {
        return {};
    }
    const std::optional<QStringList> stored = preferences_.getStringList(key);
    if (!stored) {
        chatServicesWarning(u"[Unread] cache unreadable: "_s + key + u" is not a list of texts"_s);
        return {};
    }
    return QSet<QString>(stored->cbegin(), stored->cend());
}

void ChatUnreadService::note(QHash<QString, QDateTime>& table, const QString& chatId, const QDateTime& time) {
    const auto it = table.constFind(chatId);
    // Messages may come out of order: after 20, a 15 changes nothing.
    if (it == table.constEnd() || time > it.value()) {
        table.insert(chatId, time);
    }
}

void ChatUnreadService::clearTables() {
    readAt_.clear();
    incomingAt_.clear();
    activityAt_.clear();
}

}  // namespace zt
