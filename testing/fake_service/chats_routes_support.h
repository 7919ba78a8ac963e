#pragma once
// Helpers shared by the chat route files (routes_chats*.cpp); not used elsewhere.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/routing.h"

namespace zt::fake {

class FakeService;

namespace chats {

qint64 nowSeconds(FakeService& service);
qint64 nowMs(FakeService& service);

// The chat row, or none.
QJsonObject* find(ChatsState& state, const QString& chatId);
// The chat row's participant object of the user, or none.
std::optional<QJsonObject> participantOf(const QJsonObject& chat, const QString& userId);
bool isActiveMember(const QJsonObject& chat, const QString& userId);
bool isOwner(const QJsonObject& chat, const QString& userId);
// Adds the user (again active) or marks them as left. A new participant is listed under
// `username`, or under the user id when it is empty.
void addMember(QJsonObject& chat, const QString& userId, qint64 nowSeconds,
               const QString& role = QStringLiteral("participant"), const QString& username = {});
// As above, now, under the name the user's profile carries (the user id when there is none).
void addMember(FakeService& service, QJsonObject& chat, const QString& userId,
               const QString& role = QStringLiteral("participant"));
// The username of the user's profile; the user id when the user has none.
QString usernameOf(FakeService& service, const QString& userId);
void removeMember(QJsonObject& chat, const QString& userId);
int activeCount(const QJsonObject& chat);

// A new chat row owned by `owner`, its only member (listed under `ownerName`, or the owner's id).
QJsonObject newChat(ChatsState& state, const QString& owner, const QString& title, qint64 nowSeconds,
                    const QString& ownerName = {});
// As above, now, the owner listed under their profile's username.
QJsonObject newChat(FakeService& service, const QString& owner, const QString& title);

// The 422 moderation refusal of a text field, when the text holds a refused word.
std::optional<Reply> refusalOf(const ChatsState& state, const QString& text, const QString& field);

Reply notFound();
Reply forbidden(const QString& message);

// A chat row as the chat interface serves it: the seats the row keeps at its top also under
// "settings" (where clients read them), and a parent chat's channels ("channels": id, name, position,
// access, mature) unless the row names them itself.
QJsonObject asServed(ChatsState& state, QJsonObject row);
// The chat's own record with its settings where clients read them (the seats and the seeded
// settings under "settings"): what the service answers a change with, no places or channel list.
QJsonObject withServedSettings(QJsonObject row);

}  // namespace chats
}  // namespace zt::fake
