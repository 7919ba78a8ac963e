#pragma once
// The stand-in's AI chat pictures: the prices it answers, how it words its answers (with or without
// "balance", a numeric "message_id"), the request ids it saw, and the pictures it serves.
//
// Tests script the refusals (statuses and "error" values) with FakeService::script on
// "/chat/chats/<id>/pictures"; these members shape the answers the route gives by itself. Plain
// members: written to and read from JSON by the persistence registry.

#include <QString>
#include <QStringList>
#include <map>

namespace zt::fake {

struct ChatPicturesState {
    int standardPrice = 15;
    int detailedPrice = 60;
    bool priceWithBalance = true;   // GET answers "balance"
    bool createWithBalance = true;  // POST answers "balance"
    bool numericMessageId = false;  // POST answers "message_id" as a number (unreadable)
    QStringList requestIds;         // every "request_id" a POST carried, in order
    int made = 0;                   // pictures drawn so far (names the next one)

    // The served pictures: name → content type (a name not listed is 404). The bytes are made from
    // the name's extension; the content type is sent as listed, so tests can lie or shout.
    std::map<QString, QString> contentTypes{{QStringLiteral("painted.png"), QStringLiteral("image/png")},
                                            {QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg")},
                                            {QStringLiteral("moving.gif"), QStringLiteral("image/gif")},
                                            {QStringLiteral("still.webp"), QStringLiteral("image/webp")}};
    // Names of the pictures served: GETs with and without a token, in arrival order.
    QStringList servedWithToken;
    QStringList servedWithoutToken;
};

}  // namespace zt::fake
