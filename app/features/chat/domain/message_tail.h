#pragma once
// The fields a stored message and a socket message share after their attachments, read one way for
// both readers: the reply, who triggered the line, the sender's name, the dice roll, the mentions, the
// chat event, the game, the coin flip and the safety warning. `Message` is any type with those members
// under the same names (MessageModel, WebSocketMessagePayload).

#include <QJsonObject>
#include <QJsonValue>

#include "features/chat/domain/chat_event.h"
#include "features/chat/domain/json_values.h"
#include "features/chat/domain/mention.h"
#include "features/chat/domain/message.h"
#include "features/coin/domain/coin_flip.h"
#include "features/dice/domain/entities/dice_roll.h"
#include "features/games/domain/farkle_game.h"

namespace zt {

// Throws JsonTypeError when "reply_to_message_id", "triggered_by" or "username" is present and not a
// text, or "dice_roll" is present and not an object. An unreadable dice roll, mention list, chat
// event, game, coin flip or safety warning is left empty: they never reject the message.
template <typename Message>
void readMessageTail(const QJsonObject& json, Message& m) {
    using namespace Qt::Literals::StringLiterals;
    m.replyToMessageId = wire::optText(json, "reply_to_message_id"_L1);
    m.triggeredBy = wire::optText(json, "triggered_by"_L1);
    m.username = wire::optText(json, "username"_L1);

    const QJsonValue dice = json.value("dice_roll"_L1);
    if (!wire::isAbsent(dice)) {
        if (!dice.isObject()) {
            wire::typeError("dice_roll"_L1, "an object");
        }
        m.diceRoll = DiceRoll::tryFromJson(dice);
    }

    m.mentions = mentionsFromJson(json.value("mentions"_L1));
    m.chatEvent = ChatEvent::tryFromJson(json.value("chat_event"_L1));
    m.game = FarkleGame::tryFromJson(json.value("game"_L1));
    m.coinFlip = CoinFlip::tryFromJson(json.value("coin_flip"_L1));
    m.safetyWarning = safetyWarningFromJson(json.value("safety_warning"_L1));
}

}  // namespace zt
