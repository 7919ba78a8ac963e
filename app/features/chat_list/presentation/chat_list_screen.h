#pragma once
// The chat list page of the chats tab, in its least form: the group chats of the chats state holder
// as painted chat rows (pinned first, archived ones left out, newest activity first as the holder
// keeps them); above them the archive's entry row when something is archived, then the user's open
// invitations and pending join requests (loaded when the page is built and after each answer; a
// failed load keeps what was shown). Folders, search, sorting and channel groups come with the chat
// list screen's own work, which completes this class in place.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "features/chat/domain/chat_records.h"
#include "features/chat/presentation/widgets/channel_group.h"
#include "features/chat_list/presentation/chat_list_context.h"

namespace zt {

class ChatListRows;
class ChatsBloc;
class JoinRequestWithdrawals;
class PaintedList;
struct ChatsState;

class ChatListScreen : public QWidget {
    Q_OBJECT
public:
    ChatListScreen(ChatsBloc& chats, ChatListContext context, QWidget* parent = nullptr);
    ~ChatListScreen() override;

    PaintedList* list() const { return list_; }
    ChatListRows* rows() const { return rows_.get(); }
    const ChatListContext& context() const { return context_; }
    const QList<ChatInvitation>& invitations() const { return invitations_; }
    const QList<JoinRequest>& joinRequests() const { return joinRequests_; }
    // Loads the invitations and the own join requests again.
    QCoro::Task<> reloadRequests();

protected:
    bool event(QEvent* event) override;

private:
    void build();
    void show(const ChatsState& state);
    void reshow();
    void otherRowClicked(const QString& key, int part);

    ChatsBloc& chats_;
    ChatListContext context_;
    PaintedList* list_ = nullptr;
    std::unique_ptr<ChatListRows> rows_;
    QWidget* empty_ = nullptr;
    QList<ChatInvitation> invitations_;
    QList<JoinRequest> joinRequests_;
    std::unique_ptr<JoinRequestWithdrawals> withdrawals_;
    // The groups of the last show (open or not), and those settling into plain rows.
    QHash<QString, bool> groupsShown_;
    QHash<QString, GroupSettle> settling_;
};

}  // namespace zt
