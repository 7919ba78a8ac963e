/*
 * Runs a fake service and points an HttpService at the caller "me", with a fake clock and token
 * source under the test's control. start has to succeed before http is used, since http is null
 * until then. The helpers write rows straight into the service's state instead of going through
 * its routes, and each touches one kind of state only: befriend adds no profiles, and directChat
 * adds no friendship.
 */
#pragma once
// A signed-in user against the stand-in's friends, direct chat and family routes, for the tests of
// the friends feature: the HTTP client, the people with profiles, and helpers that make friends,
// requests and direct chats in the stand-in's state.

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "libs/async/fake_clock.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/friends_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/service_bases.h"

namespace zt::testing {

// http is declared last, so it is destroyed first, while the tokens and the clock it was built
// with still exist.
struct FriendsStandIn {
    fake::FakeService service;
    async::FakeClock clock;
    FakeIdTokenSource tokens;
    std::unique_ptr<HttpService> http;

    // Starts the stand-in; the caller is "me" (the token names the user).
    bool start() {
        // On failure nothing else is set up: http stays null and "me" has no profile.
        if (!service.start()) {
            return false;
        }
        tokens.token = QStringLiteral("me");
        http = std::make_unique<HttpService>(tokens, HttpService::UpgradeRequired{}, &clock);
        person(QStringLiteral("me"), QStringLiteral("me"));
        return true;
    }
    QString base(QLatin1String path) const { return service.url(path).toString(); }

    // The profile is keyed by id, so a second call with the same id replaces the first.
    void person(const QString& id, const QString& username) {
        service.state<fake::ProfilesState>().byUserId[id] =
            QJsonObject{{QStringLiteral("user_id"), id},
                        {QStringLiteral("username"), username},
                        {QStringLiteral("avatar_url"), QStringLiteral("/files/seed/%1.png").arg(id)}};
    }
    // One row stands for the pair and no mirrored row is added. Rows are appended unchecked, so
    // calling this twice leaves two.
    void befriend(const QString& a, const QString& b, qint64 since = 1'700'000'000) {
        service.state<fake::FriendsState>().friendships.append(QJsonObject{
            {QStringLiteral("a"), a}, {QStringLiteral("b"), b}, {QStringLiteral("since"), since}});
    }
    // Direction matters: `from` asked and `to` received. An existing friendship between the two is
    // left as it is.
    void request(const QString& from, const QString& to, qint64 at = 1'700'000'100) {
        service.state<fake::FriendsState>().requests.append(QJsonObject{
            {QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("created_at"), at}});
    }
    // A direct chat row between "me" and `other`.
    void directChat(const QString& chatId, const QString& other, qint64 updatedAt = 1'700'000'000) {
        // Both people are active participants, and their username here is the plain id, whatever
        // name person gave them.
        QJsonArray people;
        for (const QString& id : {QStringLiteral("me"), other}) {
            people.append(QJsonObject{{QStringLiteral("user_id"), id},
                                      {QStringLiteral("username"), id},
                                      {QStringLiteral("role"), QStringLiteral("participant")},
                                      {QStringLiteral("is_active"), true}});
        }
        // The same chat id replaces the earlier row. Both times take updatedAt, and the chat
        // starts out read.
        service.state<fake::ChatsState>().chats[chatId] =
            QJsonObject{{QStringLiteral("chat_id"), chatId},
                        {QStringLiteral("title"), other},
                        {QStringLiteral("created_by"), QStringLiteral("me")},
                        {QStringLiteral("created_at"), updatedAt},
                        {QStringLiteral("updated_at"), updatedAt},
                        {QStringLiteral("participants"), people},
                        {QStringLiteral("kind"), QStringLiteral("direct")},
                        {QStringLiteral("direct"), QJsonObject{{QStringLiteral("unread"), false}}}};
    }
    void message(const QString& chatId, const QString& id, const QString& from, qint64 at,
                 const QString& content = QStringLiteral("hi")) {
        // Messages live in their own state, so the chat row's updated_at does not move. They stay
        // in call order and are not sorted by `at`.
        service.state<fake::MessagesState>().chats[chatId].append(
            QJsonObject{{QStringLiteral("message_id"), id},
                        {QStringLiteral("chat_id"), chatId},
                        {QStringLiteral("user_id"), from},
                        {QStringLiteral("content"), content},
                        {QStringLiteral("message_type"), QStringLiteral("ooc")},
                        {QStringLiteral("created_at"), at},
                        {QStringLiteral("attachments"), QJsonArray()}});
    }
};

}  // namespace zt::testing
