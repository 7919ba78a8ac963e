#pragma once
// The bodies of the members group's collapsible sections besides the participants: the pending join
// requests (approve, reject and, for who may ban, block), the pending invitations (revoke) and the
// users blocked from the chat (unblock).
//
//     auto* requests = new PendingJoinRequestsSection(chatId, onApproved, onBlocked, mayBan, services);
//     auto* invitations = new PendingInvitationsSection(chatId, refresh, services);
//     invitations->setRefresh(refresh + 1);            // a new count loads again
//
// - Each loads at start and on the realtime participant changes of its chat (requests: the three
//   join-request kinds; invitations: "invitation_answered"; blocked users: every kind); the
//   invitations and blocked users load again when given another refresh count.
// - Lists keep what they showed while reloading and after a failed load; only the first load shows
//   a spinner. Answers that arrive after a section left are dropped.
// - Approving runs the approval flow; after an answer the requests reload and the app-wide incoming
//   requests refresh (not awaited).
// Names and messages are plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/chat/domain/chat_participant.h"
#include "features/chat/presentation/settings/approve_join_request.h"

class QVBoxLayout;

namespace zt {

class ChatParticipantsCubit;
class ChatService;
class IncomingJoinRequestsService;
class ProgressSpinner;
class WebSocketService;
struct ChatParticipantsState;

struct MemberSectionServices {
    ChatService* chatService = nullptr;
    WebSocketService* socket = nullptr;
    IncomingJoinRequestsService* incoming = nullptr;
    ApprovalServices approval;
    // Opens a person's profile (default: the user profile card).
    std::function<void(QWidget* context, QString name, std::optional<QString> picture, QString userId)>
        openProfile;
};

class PendingJoinRequestsSection : public QWidget {
    Q_OBJECT

public:
    PendingJoinRequestsSection(QString chatId, std::function<void()> onApproved,
                               std::function<void()> onBlocked, bool canBlock, MemberSectionServices services,
                               QWidget* parent = nullptr);
    ~PendingJoinRequestsSection() override;

    const QList<QJsonObject>& requests() const { return requests_; }
    bool loading() const { return loading_; }
    int loads() const { return loads_; }
    void setCanBlock(bool canBlock);
    // The requester ids whose rows show a block menu.
    bool showsBlock() const { return canBlock_; }

    QCoro::Task<> loadRequests();
    QCoro::Task<> approve(QJsonObject record);
    QCoro::Task<> reject(QString userId);
    QCoro::Task<> block(QString userId, QString name);

private:
    void rebuild();
    void syncChatList();

    QString chatId_;
    std::function<void()> onApproved_;
    std::function<void()> onBlocked_;
    bool canBlock_;
    MemberSectionServices services_;
    QList<QJsonObject> requests_;
    bool loading_ = true;
    int loads_ = 0;
    QMetaObject::Connection subscription_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

class PendingInvitationsSection : public QWidget {
    Q_OBJECT

public:
    PendingInvitationsSection(QString chatId, int refresh, MemberSectionServices services,
                              QWidget* parent = nullptr);
    ~PendingInvitationsSection() override;

    void setRefresh(int refresh);
    const QList<QJsonObject>& invitations() const { return invitations_; }
    bool loading() const { return loading_; }
    int loads() const { return loads_; }

    QCoro::Task<> loadInvitations();
    QCoro::Task<> revokeInvitation(QString invitedUserId);

private:
    void rebuild();

    QString chatId_;
    int refresh_;
    MemberSectionServices services_;
    QList<QJsonObject> invitations_;
    bool loading_ = true;
    int loads_ = 0;
    QMetaObject::Connection subscription_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

class BlockedUsersSection : public QWidget {
    Q_OBJECT

public:
    BlockedUsersSection(QString chatId, int refresh, MemberSectionServices services,
                        QWidget* parent = nullptr);
    ~BlockedUsersSection() override;

    void setRefresh(int refresh);
    ChatParticipantsCubit& cubit() const { return *cubit_; }

    QCoro::Task<> confirmUnblock(ChatParticipant participant);

private:
    void rebuild(const ChatParticipantsState& state);

    QString chatId_;
    int refresh_;
    MemberSectionServices services_;
    std::unique_ptr<ChatParticipantsCubit> cubit_;
    QMetaObject::Connection subscription_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

}  // namespace zt
