/*
 * Fetches who last wrote in a chat and when, and turns such times into the labels and order of a
 * member list. The two requests are coroutines that throw on any status but 200, while a body
 * without the expected fields reads as an empty answer. The other functions are pure: they keep no
 * state and take the current time and the activity map as arguments. Sorting treats a member
 * missing from that map as one who never wrote, and the label takes an empty optional for the same
 * case.
 */
#include "features/chat/activity/chat_activity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

#include "core/errors/app_exception.h"
#include "core/services/http_service.h"
#include "core/utils/display_text.h"
#include "features/chat/data/services/chat_services.h"
#include "features/chat/domain/json_values.h"
#include "l10n/app_localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

ChatActivityService::ChatActivityService(HttpService& http, QString baseUrl)
    : http_(http), baseUrl_(std::move(baseUrl)) {}

// The result keeps a reference to the HTTP service, so that service must outlive it.
std::unique_ptr<ChatActivityService> ChatActivityService::of(ChatService& chatService) {
    return std::make_unique<ChatActivityService>(chatService.httpService(), chatService.baseUrl());
}

QCoro::Task<std::optional<QString>> ChatActivityService::lastMessageId(QString chatId, ChatAuthor author) {
    QUrlQuery query;
    query.addQueryItem(author.isCharacter ? u"character_id"_s : u"user_id"_s, author.id);
    // Full encoding keeps an id with a space intact: "k 1" travels as "k%201".
    const QString url = baseUrl_ + u"/chats/"_s + HttpService::pathSegment(chatId) + u"/last-message?"_s +
                        query.toString(QUrl::FullyEncoded);
    const HttpResponse response = co_await http_.get(url);
    if (response.statusCode != 200) {
        throw Exception::http(response.statusCode,
                              u"Failed to find the last message: "_s + QString::number(response.statusCode));
    }
    // A body that is not a JSON object ends up here as an undefined value, so it gives none, just
    // like a missing or empty id.
    const QJsonValue id = QJsonDocument::fromJson(response.body.toUtf8()).object().value("message_id"_L1);
    if (!id.isString() || id.toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return id.toString();
}

QCoro::Task<QHash<QString, qint64>> ChatActivityService::memberActivity(QString chatId) {
    const HttpResponse response =
        co_await http_.get(baseUrl_ + u"/chats/"_s + HttpService::pathSegment(chatId) + u"/activity"_s);
    if (response.statusCode != 200) {
        throw Exception::http(response.statusCode,
                              u"Failed to load activity: "_s + QString::number(response.statusCode));
    }
    QHash<QString, qint64> activity;
    const QJsonObject members =
        QJsonDocument::fromJson(response.body.toUtf8()).object().value("members"_L1).toObject();
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        // An entry whose value is not a whole number is skipped, which leaves that member looking
        // like one without activity instead of failing the whole map.
        if (const std::optional<qint64> seconds = wire::wholeNumber(it.value())) {
            activity.insert(it.key(), *seconds);
        }
    }
    co_return activity;
}

QList<ChatAuthor> authorsMatching(const QList<ChatAuthor>& authors, const QString& query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        return authors;
    }
    QList<ChatAuthor> matching;
    for (const ChatAuthor& author : authors) {
        if (matchesSearch(author.name, trimmed, true)) {
            matching.append(author);
        }
    }
    return matching;
}

QString lastMessageLabel(const AppLocalizations& texts, qint64 joinedAtSeconds,
                         std::optional<qint64> lastMessageSeconds, const QDateTime& now) {
    if (!lastMessageSeconds) {
        constexpr qint64 kThreeMonthsSeconds = 90LL * 24 * 3600;
        // A join time of 0 or less counts as unknown and gets the three-month label, as does a
        // join exactly 90 days ago.
        if (joinedAtSeconds <= 0 || now.toSecsSinceEpoch() - joinedAtSeconds >= kThreeMonthsSeconds) {
            return texts.activityNoMessagesInThreeMonths();
        }
        return texts.activityNoMessagesYet();
    }
    const QDate today = now.toLocalTime().date();
    const QDate written = QDateTime::fromSecsSinceEpoch(*lastMessageSeconds).toLocalTime().date();
    // Measured from local midnight to local midnight, so a message from 23:50 is "yesterday" at
    // 00:10. A clock change makes such a day 23 or 25 hours long, and rounding 23 / 24 still gives
    // 1 day.
    const qint64 hours = QDateTime(written, QTime(0, 0)).secsTo(QDateTime(today, QTime(0, 0))) / 3600;
    const qint64 days = std::llround(static_cast<double>(hours) / 24.0);
    // A message dated after today gives a negative count and is labelled as today's.
    if (days < 1) {
        return texts.activityLastMessageToday();
    }
    if (days == 1) {
        return texts.activityLastMessageYesterday();
    }
    if (days < 14) {
        return texts.activityLastMessageDays(days);
    }
    // The limits keep the divisions from ever giving 1 week or 1 month: 14 / 7 is 2 weeks, 59 / 7
    // is 8, 60 / 30 is 2 months and 364 / 30 is 12.
    if (days < 60) {
        return texts.activityLastMessageWeeks(days / 7);
    }
    if (days < 365) {
        return texts.activityLastMessageMonths(days / 30);
    }
    return texts.activityLastMessageYears(days / 365);
}

QList<ChatParticipant> leastActiveFirst(const QList<ChatParticipant>& participants,
                                        const QHash<QString, qint64>& activity, const QString& myUserId) {
    QList<ChatParticipant> mine;
    QList<ChatParticipant> others;
    for (const ChatParticipant& participant : participants) {
        (participant.userId == myUserId ? mine : others).append(participant);
    }
    std::stable_sort(others.begin(), others.end(),
                     [&activity](const ChatParticipant& a, const ChatParticipant& b) {
                         // The default of -1 sorts members without an entry before those with a
                         // time of 0 or later.
                         return activity.value(a.userId, -1) < activity.value(b.userId, -1);
                     });
    return mine + others;
}

}  // namespace zt
