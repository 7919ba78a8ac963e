#pragma once
// The pending requests of other users to join chats the signed-in user manages.
//
//     service.setOwnedChatsProvider([&] { return ownedChatIds(); });
//     co_await service.refresh();
//     for (const JoinRequest& r : service.requests()) ...          // pending only, newest first
//     co_await service.decline(request);                           // gone at once, back on failure
//
// - Realtime "chatParticipantChanged" events of the kinds join_requested, join_request_withdrawn and
//   join_request_resolved refresh the list; their content is not used.
// - One load at a time: any number of refreshes during a load cause exactly one more load after it.
// - A load asks for every request at once; when the service has no such route it reads the owned
//   chats in parallel, a chat whose read fails giving no requests. Loading never fails towards its
//   callers: failures are logged and the shown list stays.
// - An answer hides its request at once; a failed answer shows it again and reaches the caller.
// - `reset` (sign-out) empties the list, and a load still running then shows nothing.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/data/services/incoming_join_requests_api.h"
#include "features/chat/domain/chat_records.h"
#include "libs/async/shared_result.h"

namespace zt {

class WebSocketService;

class IncomingJoinRequestsService : public QObject {
    Q_OBJECT
public:
    using OwnedChats = std::function<QStringList()>;

    explicit IncomingJoinRequestsService(std::unique_ptr<IncomingJoinRequestsApi> api,
                                         QObject* parent = nullptr);
    ~IncomingJoinRequestsService() override;

    // "<chatId>#<invitedUserId>".
    static QString keyOf(const JoinRequest& request);

    // Listens to the realtime events (replacing an earlier subscription).
    void listen(WebSocketService& events);
    // The chats to read one by one when the service cannot list every request at once.
    void setOwnedChatsProvider(OwnedChats provider) { ownedChats_ = std::move(provider); }
    const OwnedChats& ownedChatsProvider() const { return ownedChats_; }

    QCoro::Task<> refresh();
    const QList<JoinRequest>& requests() const { return requests_; }
    int pendingFor(const QString& chatId) const;
    bool isLoading() const { return running_.isValid(); }

    // What the chat service answers: the thread the user was placed in, when another chat.
    QCoro::Task<std::optional<QString>> approve(JoinRequest request,
                                                std::optional<ApproveInto> into = std::nullopt);
    QCoro::Task<> decline(JoinRequest request);

    void reset();
    void dispose();

Q_SIGNALS:
    void requestsChanged();

private:
    QCoro::Task<> runLoad();
    QCoro::Task<> load();
    QCoro::Task<QList<JoinRequest>> readOwnedChats();
    void show(const QList<JoinRequest>& list);
    // Runs an answer: hidden at once, shown again on failure, a refresh after success.
    template <typename T>
    QCoro::Task<T> answer(JoinRequest request, std::function<QCoro::Task<T>()> call);

    std::unique_ptr<IncomingJoinRequestsApi> api_;
    OwnedChats ownedChats_;
    QList<JoinRequest> requests_;
    QSet<QString> answering_;
    async::SharedResult<void> running_;
    bool reloadAgain_ = false;
    int generation_ = 0;
    QMetaObject::Connection subscription_;
};

}  // namespace zt
