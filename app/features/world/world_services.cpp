#include "features/world/world_services.h"

#include "core/services/http_response.h"
#include "core/services/http_service.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

namespace {

QString chatBase() {
    const dotenv::DotEnv& env = dotenv::env();
    return env.isLoaded() ? env.get(QStringLiteral("CHAT_API_URL"), QString()) : QString();
}

}  // namespace

WorldService::WorldService(HttpService& http) : WorldService(http, chatBase()) {}

WorldService::WorldService(HttpService& http, QString baseUrl) : http_(http), base_(std::move(baseUrl)) {}

QCoro::Task<void> WorldService::cancelJoinRequest(QString chatId) {
    const QString url = base_ + QStringLiteral("/chats/") + HttpService::pathSegment(chatId) +
                        QStringLiteral("/join-requests");
    HttpResponse response;
    try {
        response = co_await http_.del(url);
    } catch (const std::exception& cause) {
        throw WorldException(WorldErrorKind::other,
                             QStringLiteral("Failed to cancel request: ") + QString::fromUtf8(cause.what()));
    }
    if (response.statusCode == 200 || response.statusCode == 204) {
        co_return;
    }
    if (response.statusCode == 404) {
        throw WorldException(WorldErrorKind::notFound, QStringLiteral("Request not found."));
    }
    if (response.statusCode == 429) {
        throw WorldException(WorldErrorKind::rateLimited,
                             QStringLiteral("You are acting too fast \u2014 please slow down."));
    }
    throw WorldException(WorldErrorKind::other,
                         QStringLiteral("Failed to cancel request (%1)").arg(response.statusCode));
}

JoinRequestsCubit::JoinRequestsCubit(WorldService&, QObject* parent) : Cubit(JoinRequestsState{}, parent) {}

void JoinRequestsCubit::markRequested(const QString& chatId) {
    if (state().requestedChatIds.contains(chatId)) {
        return;
    }
    JoinRequestsState next = state();
    next.requestedChatIds.insert(chatId);
    emit(next);
}

void JoinRequestsCubit::markCancelled(const QString& chatId) {
    if (!state().requestedChatIds.contains(chatId)) {
        return;
    }
    JoinRequestsState next = state();
    next.requestedChatIds.remove(chatId);
    emit(next);
}

}  // namespace zt
