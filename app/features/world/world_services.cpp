#include "features/world/world_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "core/services/http_response.h"
#include "core/services/http_service.h"
#include "l10n/app_localizations.h"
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

QCoro::Task<QList<QJsonObject>> WorldService::getMyJoinRequests() {
    HttpResponse response;
    try {
        response = co_await http_.get(base_ + QStringLiteral("/join-requests"));
    } catch (const std::exception& cause) {
        throw WorldException(WorldErrorKind::other, QStringLiteral("Failed to load join requests: ") +
                                                        QString::fromUtf8(cause.what()));
    }
    if (response.statusCode == 429) {
        throw WorldException(WorldErrorKind::rateLimited,
                             QStringLiteral("You are acting too fast \u2014 please slow down."));
    }
    if (response.statusCode != 200) {
        throw WorldException(WorldErrorKind::other,
                             QStringLiteral("Failed to load join requests (%1)").arg(response.statusCode));
    }
    QList<QJsonObject> rows;
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8());
    for (const QJsonValue& row : document.object().value(QStringLiteral("invitations")).toArray()) {
        if (row.isObject()) {
            rows.append(row.toObject());
        }
    }
    co_return rows;
}

QString formatBoostRemaining(const AppLocalizations& texts, qint64 remainingMs) {
    const qint64 minutes = std::max<qint64>(0, remainingMs) / 60000;
    if (minutes < 60) {
        return texts.durationMinutes(std::max<qint64>(1, minutes));
    }
    return texts.durationHoursMinutes(minutes / 60, minutes % 60);
}

void JoinRequestsCubit::syncPending(const QSet<QString>& chatIds) {
    if (state().requestedChatIds != chatIds) {
        emit(JoinRequestsState{chatIds});
    }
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
