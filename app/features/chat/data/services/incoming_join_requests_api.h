#pragma once
// What the incoming join requests service needs of the service side: every request to the user's
// chats at once, the requests of one chat, and the two answers. ChatServiceJoinRequestsApi is the
// implementation over the chat service; tests give their own.
//
// Failures pass unchanged; `incoming()` fails with IncomingJoinRequestsUnavailable when the service
// has no such route (404), and the caller then reads the chats one by one with `forChat`.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <optional>

#include "core/services/chat_service_types.h"
#include "features/chat/domain/chat_records.h"

namespace zt {

class IncomingJoinRequestsApi {
public:
    virtual ~IncomingJoinRequestsApi() = default;

    virtual QCoro::Task<QList<JoinRequest>> incoming() = 0;
    virtual QCoro::Task<QList<JoinRequest>> forChat(QString chatId) = 0;
    // The thread the user was placed in, when it is another chat than `chatId`.
    virtual QCoro::Task<std::optional<QString>> approve(QString chatId, QString requestId,
                                                        std::optional<ApproveInto> into) = 0;
    virtual QCoro::Task<void> decline(QString chatId, QString requestId) = 0;
};

}  // namespace zt
