#pragma once
// The World services the shell registers and resets. Until the World layer fills them in there
// are no sessions and no discovery cards; what is here is the user's pending join requests and their
// withdrawal, which channels share.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <stdexcept>

#include "libs/bloc/cubit.h"

namespace zt {

class AppLocalizations;
class HttpService;

// The time left of a boost: negative counts as zero; under an hour "<m>m" (at least 1), else "<h>h <m>m".
QString formatBoostRemaining(const AppLocalizations& texts, qint64 remainingMs);

enum class WorldErrorKind { notFound, rateLimited, other };

// A refused World call, with a text the screens can show.
class WorldException : public std::runtime_error {
public:
    WorldException(WorldErrorKind kind, const QString& message)
        : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}
    WorldErrorKind kind() const { return kind_; }
    const QString& message() const { return message_; }

private:
    WorldErrorKind kind_;
    QString message_;
};

class WorldService {
public:
    // The base is CHAT_API_URL of the loaded environment ("" when none).
    explicit WorldService(HttpService& http);
    WorldService(HttpService& http, QString baseUrl);

    // DELETE /chats/{chatId}/join-requests: 200 or 204 withdraws; 404 "Request not found.", 429
    // "You are acting too fast — please slow down.", else "Failed to cancel request (<status>)".
    QCoro::Task<void> cancelJoinRequest(QString chatId);
    // GET /join-requests: the user's own requests, the wire maps under "invitations"; 429 fails as rate
    // limited, any other status but 200 (or a lost connection) as other.
    QCoro::Task<QList<QJsonObject>> getMyJoinRequests();

private:
    HttpService& http_;
    QString base_;
};

struct JoinRequestsState {
    QSet<QString> requestedChatIds;
    bool operator==(const JoinRequestsState&) const = default;
};

// The user's pending join requests to World chats and channels, by chat id.
class JoinRequestsCubit : public bloc::Cubit<JoinRequestsState> {
public:
    explicit JoinRequestsCubit(WorldService& world, QObject* parent = nullptr);
    // Forgets the pending requests.
    void reset() { emit(JoinRequestsState{}); }
    // Adds the id; a state only when it was missing.
    void markRequested(const QString& chatId);
    // Removes the id; a state only when it was there.
    void markCancelled(const QString& chatId);
    // Replaces the set (after the requests were read again); a state only when it differs.
    void syncPending(const QSet<QString>& chatIds);
};

}  // namespace zt
