#pragma once
// Which group chats of the signed-in account show as unread (the chat list's marks and the chats
// tab badge). Direct chats are the direct-messages service's.
//
// Three sources meet here: each server list (its per-chat "unread" flag and last-message time),
// the new messages heard on the socket, and the user's own reading (an open chat, "mark as read").
// Three time tables, memory only and each moving forward only, remember per chat up to when the
// user read, the newest message heard from somebody else and the newest message of anybody:
//
// - a server list (`applyServer`) makes a chat unread when the service says so, unless the user read
//   it here at or after its last message; and keeps a chat the service calls read unread when the
//   socket brought a message from somebody else after both that last message and the local reading;
// - the chat on screen (`CurrentChatService::isViewingChat`) is never unread;
// - events count only for the group chats of the last list (`knowGroups`, `applyServer`).
//
// The unread set is saved under "chat_unread." + user id (a string list) so that the badge is right
// at start; `listCurrent` tells whether it reflects a fresh server list. UI thread only.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/shared_chat.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class ChatUnreadService : public QObject {
    Q_OBJECT
public:
    using ViewingTest = std::function<bool(const QString& chatId)>;

    // `viewing` defaults to CurrentChatService::isViewingChat, the clock to the composition root's.
    explicit ChatUnreadService(prefs::Preferences& preferences, async::Clock* clock = nullptr,
                               ViewingTest viewing = {}, QObject* parent = nullptr);
    ~ChatUnreadService() override;

    static QString storageKey(const QString& userId);

    void signedIn(const QString& userId);
    void reset();
    // A fresh server list is awaited (the socket was closed, or what is shown is fetched again).
    void expectList();
    // The group chats of `chats` become the tracked ones; marks of other chats are dropped.
    void knowGroups(const ChatList& chats);
    // Recomputes the unread set from a fresh server list.
    void applyServer(const QList<Chat>& chats);
    // `seen`: the user is looking at that chat.
    void onNewMessage(const QString& chatId, const QDateTime& time, const QString& senderId, bool seen);
    void markRead(const QString& chatId);
    bool isUnread(const QString& chatId) const { return unreadIds_.contains(chatId); }

    const QSet<QString>& unreadIds() const { return unreadIds_; }
    bool listCurrent() const { return listCurrent_; }

Q_SIGNALS:
    void unreadIdsChanged();
    void listCurrentChanged();

private:
    void setUnread(const QSet<QString>& ids, bool save = true);
    void setListCurrent(bool current);
    QSet<QString> restored(const QString& userId) const;
    static void note(QHash<QString, QDateTime>& table, const QString& chatId, const QDateTime& time);
    void clearTables();

    prefs::Preferences& preferences_;
    async::Clock& clock_;
    ViewingTest viewing_;
    std::optional<QString> userId_;
    QSet<QString> unreadIds_;
    bool listCurrent_ = false;
    QSet<QString> tracked_;
    QHash<QString, QDateTime> readAt_;
    QHash<QString, QDateTime> incomingAt_;
    QHash<QString, QDateTime> activityAt_;
};

}  // namespace zt
