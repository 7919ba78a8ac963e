#pragma once
// The incoming join requests service's door to the chat service: the rows of the join-request calls
// read as JoinRequest values (an unreadable row is skipped), the answers passed on. Failures pass
// unchanged.

#include "features/chat/data/services/incoming_join_requests_api.h"

namespace zt {

class ChatService;

class ChatServiceJoinRequestsApi : public IncomingJoinRequestsApi {
public:
    explicit ChatServiceJoinRequestsApi(ChatService& chats) : chats_(chats) {}

    QCoro::Task<QList<JoinRequest>> incoming() override;
    QCoro::Task<QList<JoinRequest>> forChat(QString chatId) override;
    QCoro::Task<std::optional<QString>> approve(QString chatId, QString requestId,
                                                std::optional<ApproveInto> into) override;
    QCoro::Task<void> decline(QString chatId, QString requestId) override;

private:
    ChatService& chats_;
};

}  // namespace zt
