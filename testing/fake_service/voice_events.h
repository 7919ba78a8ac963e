#pragma once
// New-message events of the kinds the chat sounds tell apart, as the socket sends them: from
// another user, the user's own (with its temporary id), and a system line. Tests send one twice to
// stand for a message heard again after a reconnection.
//
//     fake::sendNewMessage(service, fake::newMessageFrom(u"chat_1"_s, u"m9"_s, u"u_mira"_s));

#include <QJsonObject>
#include <QString>

namespace zt::fake {

class FakeService;

// A message payload: ids, sender, type ("ic", "ooc", "narrator", "system"), text, time now.
QJsonObject newMessageFrom(const QString& chatId, const QString& messageId, const QString& userId,
                           const QString& type = QStringLiteral("ic"),
                           const QString& content = QStringLiteral("hello"));
// Broadcasts {"action": "newMessage", "message": …} (with "temp_message_id" when given) to every
// connected socket; answers how many got it.
int sendNewMessage(FakeService& service, const QJsonObject& message, const QString& tempId = {});

}  // namespace zt::fake
