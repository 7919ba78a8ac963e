#pragma once
// The threads of a main chat on its settings page, for the chat's creator: one card per thread with
// its name, people count and members, dragged by its handle to reorder; rename, open the thread's
// settings or the thread itself; add people from the chat or its other threads; take people out;
// add a thread's member to the chat itself or to another thread.
//
//     auto* threads = new ChatThreadsSection(chat.id, threadsFrom(listed, chat.id), members, me,
//                                            [&] { chats.add(ChatRefreshRequested{}); }, services);
//     threads->setThreads(fresh);   // a different list drops every local edit
//
// The section never fetches threads: its parent hands in the list (again after each `onChanged`).
// Local edits show a change at once: a drag reorders before the service answers and goes back when
// it refuses (dropping the other local edits too); added and removed members and new names show once
// the service confirms, until a fresh list arrives. A thread is full when its members (the viewer
// included) reach its maximum. Each in-flight call has its own busy key. After every call or dialog
// the section checks it is still there; when gone, nothing changes and nothing shows. Thread and
// member names are plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_member.h"

class QVBoxLayout;

namespace zt {

class ChatService;

// A place a thread's member can be added to: the main chat (no thread) or a thread.
struct ThreadDestination {
    std::optional<Chat> thread;
    QString label;
    bool alreadyIn = false;
    bool full = false;
};

struct ThreadsSectionServices {
    ChatService* chatService = nullptr;
    // The thread's settings page and the thread itself over the page (default: openChatOver).
    std::function<void(QWidget* context, const Chat& thread)> openSettings;
    std::function<void(QWidget* context, const QString& threadId)> openChat;
    // The dialogs and sheets (defaults: the section's own).
    std::function<QCoro::Task<bool>(QWidget* context, QString name)> confirmRemove;
    std::function<QCoro::Task<std::optional<ChatMember>>(QWidget* context, QList<ChatMember> candidates)>
        pickPerson;
    std::function<QCoro::Task<std::optional<ThreadDestination>>(QWidget* context, QString name,
                                                                QList<ThreadDestination> destinations)>
        pickDestination;
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString current, QString hint)>
        askName;
};

class ChatThreadsSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNameLimit = 40;

    ChatThreadsSection(QString chatId, QList<Chat> threads, QList<ChatMember> members, QString viewerId,
                       std::function<void()> onChanged, ThreadsSectionServices services,
                       QWidget* parent = nullptr);

    // A list that differs from the last one drops the local edits and order.
    void setThreads(const QList<Chat>& threads);
    // A members list that differs from the last one forgets who was added to the chat here.
    void setMembers(const QList<ChatMember>& members);

    // The threads as shown: local copies in place of the given ones, in the local order when dragged.
    QList<Chat> threads() const;
    // The given members, then those added to the chat from here.
    QList<ChatMember> chatMembers() const;
    // Who can be added to the thread: everyone of the chat and its threads not in it yet, once each
    // (first seen wins), by sort key of the name.
    QList<ChatMember> candidates(const QString& threadId) const;
    // The chat first ("This chat"), then every thread in order.
    QList<ThreadDestination> destinations(const QString& userId) const;
    static bool isFull(const Chat& thread);
    const QSet<QString>& removing() const { return removing_; }
    const QSet<QString>& adding() const { return adding_; }
    QWidget* card(const QString& threadId) const;

    // What the cards' controls do (public so tests drive them as a tap or drag would).
    QCoro::Task<void> reorder(int from, int to);
    QCoro::Task<void> remove(QString threadId, ChatMember member);
    QCoro::Task<void> add(QString threadId);
    QCoro::Task<void> addElsewhere(ChatMember member);
    QCoro::Task<void> put(ChatMember member, std::optional<QString> threadId);
    QCoro::Task<void> rename(QString threadId);

Q_SIGNALS:
    // After every redraw.
    void rebuilt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<Chat> threadOf(const QString& id) const;
    void setMembersOf(const Chat& thread, const QList<ChatMember>& members);
    void rebuild();
    QWidget* buildCard(const Chat& thread, int index);
    QWidget* buildMember(const Chat& thread, const ChatMember& member);
    void startDrag(QWidget* slot, int index, int pressY);
    void dragTo(int globalY);
    void endDrag();

    QString chatId_;
    QList<Chat> given_;
    QList<ChatMember> members_;
    QString viewerId_;
    std::function<void()> onChanged_;
    ThreadsSectionServices services_;

    QHash<QString, Chat> edited_;
    std::optional<QStringList> order_;
    QList<ChatMember> addedToChat_;
    QSet<QString> removing_;
    QSet<QString> adding_;

    QVBoxLayout* list_ = nullptr;
    QWidget* listHost_ = nullptr;
    QList<QWidget*> slots_;
    struct Drag {
        QPointer<QWidget> slot;
        int from = 0;
        int grabOffset = 0;
    };
    std::optional<Drag> drag_;
};

// The sheets and the dialog of the section, shown over `context`; none when dismissed.
QCoro::Task<std::optional<ChatMember>> showAddPeopleSheet(QWidget* context, QList<ChatMember> candidates);
QCoro::Task<std::optional<ThreadDestination>> showAddToSheet(QWidget* context, QString name,
                                                             QList<ThreadDestination> destinations);
// The typed name (maybe empty) when saved or done; none when cancelled.
QCoro::Task<std::optional<QString>> askThreadName(QWidget* context, QString current, QString hint);

}  // namespace zt
