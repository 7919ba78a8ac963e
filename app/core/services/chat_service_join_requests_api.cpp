/*
 * Presents the chat service's join request calls in terms of JoinRequest: both listings fetch raw
 * rows and convert them through one shared helper, while approving and declining are handed
 * straight on, and failures of the service calls reach the caller unchanged.
 */
#include "core/services/chat_service_join_requests_api.h"

#include "core/services/chat_service.h"
#include "features/chat/domain/json_values.h"

namespace zt {

namespace {

// Keeps the order of the rows but may return fewer: five rows with one of a wrong type give four
// requests. Only JsonTypeError is absorbed; another exception ends the whole listing.
QList<JoinRequest> requestsOf(const QList<QJsonObject>& rows) {
    QList<JoinRequest> requests;
    requests.reserve(rows.size());
    for (const QJsonObject& row : rows) {
        try {
            requests.append(JoinRequest::fromJson(row));
        } catch (const JsonTypeError&) {
            // A malformed row takes down only itself.
        }
    }
    return requests;
}

}  // namespace

QCoro::Task<QList<JoinRequest>> ChatServiceJoinRequestsApi::incoming() {
    const QList<QJsonObject> rows = co_await chats_.getIncomingJoinRequests();
    co_return requestsOf(rows);
}

QCoro::Task<QList<JoinRequest>> ChatServiceJoinRequestsApi::forChat(QString chatId) {
    const QList<QJsonObject> rows = co_await chats_.getChatJoinRequests(chatId);
    co_return requestsOf(rows);
}

QCoro::Task<std::optional<QString>> ChatServiceJoinRequestsApi::approve(QString chatId, QString requestId,
                                                                        std::optional<ApproveInto> into) {
    co_return co_await chats_.approveJoinRequest(chatId, requestId, into);
}

QCoro::Task<void> ChatServiceJoinRequestsApi::decline(QString chatId, QString requestId) {
    co_await chats_.rejectJoinRequest(chatId, requestId);
}

}  // namespace zt
