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

// What the three sections share: the chat, the services, a body built anew on every change, the
// realtime participant changes that load the section again and the refresh count.
class MemberListSection : public QWidget {
    Q_OBJECT

public:
    ~MemberListSection() override;

protected:
    MemberListSection(QString chatId, MemberSectionServices services, const QString& name, QWidget* parent);

    // Loads the section again (not awaited).
    virtual void reload() = 0;
    // Every realtime participant change of this chat of one of `kinds` (none: of any kind) reloads.
    void reloadOnChanges(QStringList kinds);
    // Another count reloads.
    void setRefresh(int refresh);
    // No more realtime reloads (before a section takes its own state down).
    void stopListening();
    // The body built anew, empty.
    QVBoxLayout* freshList();
    // The spinner while `loading`, else the centred `emptyText` (named `emptyName`) when `empty`;
    // whether either was shown.
    bool placeholder(QVBoxLayout* column, bool loading, bool empty, const QString& emptyText,
                     const QString& emptyName);
    // One answer to a row through the chat service: on success `done` is told and the section
    // reloads; a failure says "Something went wrong. Please try again.". True when the service took
    // it and the section is still there.
    QCoro::Task<bool> answerRow(std::function<QCoro::Task<void>(ChatService&)> call, QString done);

    QString chatId_;
    MemberSectionServices services_;
    int refresh_ = 0;

private:
    QMetaObject::Connection subscription_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

// A section of records the chat service lists (join requests, invitations). The list stays after a
// failed load; only the first load shows the spinner.
class MemberRecordsSection : public MemberListSection {
    Q_OBJECT

public:
    const QList<QJsonObject>& records() const { return records_; }
    bool loading() const { return loading_; }
    int loads() const { return loads_; }

protected:
    using Fetch = std::function<QCoro::Task<QList<QJsonObject>>(ChatService&, QString chatId)>;
    MemberRecordsSection(QString chatId, MemberSectionServices services, const QString& name, Fetch fetch,
                         QWidget* parent);

    QCoro::Task<> loadRecords();
    void reload() override;
    virtual void rebuild() = 0;

    QList<QJsonObject> records_;
    bool loading_ = true;

private:
    Fetch fetch_;
    int loads_ = 0;
};

class PendingJoinRequestsSection : public MemberRecordsSection {
    Q_OBJECT

public:
    PendingJoinRequestsSection(QString chatId, std::function<void()> onApproved,
                               std::function<void()> onBlocked, bool canBlock, MemberSectionServices services,
                               QWidget* parent = nullptr);

    const QList<QJsonObject>& requests() const { return records(); }
    void setCanBlock(bool canBlock);
    // The requester ids whose rows show a block menu.
    bool showsBlock() const { return canBlock_; }

    QCoro::Task<> loadRequests() { return loadRecords(); }
    QCoro::Task<> approve(QJsonObject record);
    QCoro::Task<> reject(QString userId);
    QCoro::Task<> block(QString userId, QString name);

private:
    void rebuild() override;
    void syncChatList();

    std::function<void()> onApproved_;
    std::function<void()> onBlocked_;
    bool canBlock_;
};

class PendingInvitationsSection : public MemberRecordsSection {
    Q_OBJECT

public:
    PendingInvitationsSection(QString chatId, int refresh, MemberSectionServices services,
                              QWidget* parent = nullptr);

    using MemberListSection::setRefresh;
    const QList<QJsonObject>& invitations() const { return records(); }

    QCoro::Task<> loadInvitations() { return loadRecords(); }
    QCoro::Task<> revokeInvitation(QString invitedUserId);

private:
    void rebuild() override;
};

class BlockedUsersSection : public MemberListSection {
    Q_OBJECT

public:
    BlockedUsersSection(QString chatId, int refresh, MemberSectionServices services,
                        QWidget* parent = nullptr);
    ~BlockedUsersSection() override;

    using MemberListSection::setRefresh;
    // Null when the section was made without its chat service (it shows its error state).
    ChatParticipantsCubit* cubit() const { return cubit_.get(); }

    QCoro::Task<> confirmUnblock(ChatParticipant participant);

private:
    void reload() override;
    void rebuild(const ChatParticipantsState& state);

    std::unique_ptr<ChatParticipantsCubit> cubit_;
};

}  // namespace zt
