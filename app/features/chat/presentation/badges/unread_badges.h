#pragma once
// What shows whether chats are unread: the counts behind the chats tab and the application icon,
// and the small views the chat list and the shell build on them.
//
//     UnreadSources::wire({&unread, &mutes, &places, &direct, &joins});   // the composition root
//     int n = chatsTabCount();                                            // groups + direct + requests
//     connect(&chatsTabCountListenable(), &UnreadSources::changed, ...);
//     new UnreadChat(chatId, [](QWidget* parent, bool unread) { return row(parent, unread); });
//
// A chat counts when it is neither muted nor archived. A service that is not wired reads as empty:
// nothing unread, muted or archived, no direct unread chats, no join requests. UI thread only.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace zt {

class AppLocalizations;
class ClampedText;
class NoticeCount;
class BoolNotifier;
class ChatMuteService;
class ChatPlacesService;
class ChatUnreadService;
class DirectMessagesService;
class IncomingJoinRequestsService;

// The services the badges read, and one notifier for every change of any of them.
class UnreadSources : public QObject {
    Q_OBJECT
public:
    struct Services {
        ChatUnreadService* unread = nullptr;
        ChatMuteService* mutes = nullptr;
        ChatPlacesService* places = nullptr;
        DirectMessagesService* direct = nullptr;
        IncomingJoinRequestsService* joins = nullptr;
    };

    static UnreadSources& instance();
    const Services& services() const { return services_; }
    // Replaces the services (none: everything reads as empty) and tells `changed`.
    static void wire(Services services);

    QSet<QString> unread() const;
    // The unread set and the visible unread direct chats.
    QSet<QString> unreadWithDirect() const;
    QSet<QString> muted() const;
    QSet<QString> archived() const;
    // Neither muted nor archived.
    bool counts(const QString& chatId) const;
    int countedGroups() const;
    int directUnread() const;
    int joinRequestsWaiting() const;
    int pendingFor(const QString& chatId) const;
    bool hasJoinRequests() const { return services_.joins != nullptr; }
    // Whether the unread set reflects the last chat list read from the service.
    BoolNotifier& listCurrent();

Q_SIGNALS:
    // Any input of the counts may have changed.
    void changed();
    void unreadChanged();
    void mutedChanged();
    void joinRequestsChanged();

private:
    UnreadSources();
    void connectAll();

    Services services_;
    QList<QMetaObject::Connection> connections_;
    BoolNotifier* listCurrent_ = nullptr;
};

// Counted unread groups + direct unread chats + join requests waiting.
int chatsTabCount();
// Fires whenever an input of `chatsTabCount` may have changed.
UnreadSources& chatsTabCountListenable();
// True while the unread set reflects the last chat list read from the service (the icon badge waits
// for it); true for good without an unread service.
BoolNotifier& chatsTabCountCurrent();
// The unread group chats (muted or not) and the visible unread direct chats.
QSet<QString> unreadChatIds();

// An unread dot (no count, or muted: grey) or a count ("99+" from 100).
class UnreadMarker : public QWidget {
    Q_OBJECT
public:
    UnreadMarker(std::optional<int> count, std::optional<QColor> ringColour = std::nullopt,
                 bool muted = false, QWidget* parent = nullptr);
    // The dot or count inside.
    QWidget* mark() const { return mark_; }

private:
    QWidget* mark_ = nullptr;
};

// The grey of a muted chat's unread dot.
QColor mutedNoticeColor(const QWidget* context);

// A view of one chat's unread (or muted) state, built again only when that chat's own state changes.
class UnreadChat : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent, bool flag)>;
    enum class Set { unread, muted };
    UnreadChat(QString chatId, Builder builder, QWidget* parent = nullptr);

    void setChatId(const QString& chatId);
    bool flag() const { return flag_; }
    int builds() const { return builds_; }
    QWidget* content() const { return content_; }

protected:
    UnreadChat(Set set, QString chatId, Builder builder, QWidget* parent);

private:
    bool read() const;
    void rebuild();

    Set set_;
    QString chatId_;
    Builder builder_;
    bool flag_ = false;
    int builds_ = 0;
    QWidget* content_ = nullptr;
};

class MutedChat : public UnreadChat {
    Q_OBJECT
public:
    MutedChat(QString chatId, Builder builder, QWidget* parent = nullptr)
        : UnreadChat(Set::muted, std::move(chatId), std::move(builder), parent) {}
};

// Whether any of the chats is unread and counts (the channels button's dot).
bool anyUnreadChat(const QStringList& chatIds);
// How many of the chats are unread and count (as often as listed): the unread badge the chat list's
// painted rows show over a set of chats (a folder card, a folded channel group), nothing at 0. With
// `services` the count reads those (a list's own context), else the wired ones.
int unreadCountOf(const QStringList& chatIds);
int unreadCountOf(const QStringList& chatIds, const UnreadSources::Services& services);

// A tab's label of the chat list: its text on one line, cut with an ellipsis, then after 6 px the
// badge of its count while above 0. Drawn once it is under a catalogue, again when the unread sources
// change.
class UnreadTabLabel : public QWidget {
    Q_OBJECT
public:
    int shownCount() const { return shown_; }
    // The label's text as shown (without the count).
    QString text() const;
    // The count pill, hidden at 0.
    NoticeCount* badge() const { return badge_; }

protected:
    using Text = QString (AppLocalizations::*)() const;
    UnreadTabLabel(Text text, std::function<int()> count, QString badgeKey, QWidget* parent);
    bool event(QEvent* event) override;

private:
    void rebuild();
    Text text_;
    std::function<int()> count_;
    QString badgeKey_;
    int shown_ = 0;
    ClampedText* textLabel_ = nullptr;
    NoticeCount* badge_ = nullptr;
};

// The label of the chat list's group chats tab: "Chats" with a count of the counted unread groups and
// the join requests waiting (direct chats are not counted here).
class ChatsTabLabel : public UnreadTabLabel {
    Q_OBJECT
public:
    explicit ChatsTabLabel(QWidget* parent = nullptr);
};

// The label of the chat list's direct messages tab: "Messages" with a count of the unread direct
// chats (the direct-messages service's).
class MessagesTabLabel : public UnreadTabLabel {
    Q_OBJECT
public:
    explicit MessagesTabLabel(QWidget* parent = nullptr);
};

}  // namespace zt
