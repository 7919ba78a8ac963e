// The fields a stored message and a socket message share after their attachments are read by one
// reader: the same payload through the history reader and the socket reader gives the same reply,
// trigger, name, dice roll, mentions, chat event, game, coin flip and safety warning, and the same
// rejections.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/models/websocket_message_payload.h"
#include "features/chat/data/models/message_model.h"

namespace zt {
namespace {

// One row of the table: a tail to append and whether both readers must refuse it.
struct TailCase {
    // Becomes part of the generated test name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    const char* fields;  // the tail fields, appended to a message both readers accept
    bool rejected = false;
};

// Builds the shared head and closes the object after the tail. The comma is added only for a
// non-empty tail, because "created_at":1700000000,} would not parse.
QJsonObject messageWith(const char* fields) {
    const QByteArray text = QByteArray(R"({"message_id":"m1","chat_id":"c1","user_id":"u1","content":"hi",)"
                                       R"("message_type":"ooc","created_at":1700000000)") +
                            (*fields ? QByteArray(",") + fields : QByteArray()) + "}";
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(text, &error).object();
    // A mistyped row is reported here with its text, rather than surfacing as a puzzling reader
    // failure. EXPECT is used since ASSERT cannot return from a function with a result.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.constData();
    return json;
}

class MessageTail : public ::testing::TestWithParam<TailCase> {};

// Compares the two results field by field with each other, not with literal values. A field added
// to the shared tail needs its own line here and a place in the "full" row.
TEST_P(MessageTail, BothReadersReadTheSameTail) {
    const QJsonObject json = messageWith(GetParam().fields);
    // Rejected rows end here, since the parses below would throw out of the test.
    if (GetParam().rejected) {
        EXPECT_THROW(MessageModel::fromJson(json), JsonTypeError);
        EXPECT_THROW(WebSocketMessagePayload::fromJson(json), JsonTypeError);
        return;
    }
    const MessageModel stored = MessageModel::fromJson(json);
    const WebSocketMessagePayload live = WebSocketMessagePayload::fromJson(json);
    EXPECT_EQ(stored.replyToMessageId, live.replyToMessageId);
    EXPECT_EQ(stored.triggeredBy, live.triggeredBy);
    EXPECT_EQ(stored.username, live.username);
    EXPECT_EQ(stored.diceRoll, live.diceRoll);
    EXPECT_EQ(stored.mentions, live.mentions);
    EXPECT_EQ(stored.chatEvent, live.chatEvent);
    EXPECT_EQ(stored.game, live.game);
    EXPECT_EQ(stored.coinFlip, live.coinFlip);
    EXPECT_EQ(stored.safetyWarning, live.safetyWarning);
}

// The rows mark where tolerance ends. A text field of another type, or a dice_roll that is no
// object, is rejected; an object with unusable contents is accepted, so {"dice":[]} passes and [1]
// throws. Adjacent raw strings join into one, which is why the separating commas sit inside them.
INSTANTIATE_TEST_SUITE_P(
    Payloads, MessageTail,
    ::testing::Values(
        TailCase{"none", ""},
        TailCase{
            "full",
            R"("reply_to_message_id":"m0","triggered_by":"u2","username":"Mira",)"
            R"("dice_roll":{"notation":"2d6+1","dice":[{"sides":6,"value":3},{"sides":6,"value":6}],)"
            R"("modifier":1,"total":10,"seed":"42","label":" fireball "},)"
            R"("mentions":[{"kind":"user","id":"u9","name":"Ann"}],)"
            R"("chat_event":{"kind":"title_changed","title":"The Gate","target_id":"u1"},)"
            R"("game":{"kind":"farkle","rev":3,"status":"turn","players":[{"user_id":"u1","score":300}]},)"
            R"("coin_flip":{"side":"tails","label":" lunch ","seed":"0x7"},)"
            R"("safety_warning":{"kind":"selling"})"},
        TailCase{"nullsAreAbsent",
                 R"("reply_to_message_id":null,"triggered_by":null,"username":null,"dice_roll":null)"},
        TailCase{"unreadablePartsAreEmpty",
                 R"("dice_roll":{"dice":[]},"mentions":"x","chat_event":5,"game":{"kind":"x"},)"
                 R"("coin_flip":{"side":"edge"},"safety_warning":"x")"},
        TailCase{"replyNotAText", R"("reply_to_message_id":7)", true},
        TailCase{"triggerNotAText", R"("triggered_by":true)", true},
        TailCase{"usernameNotAText", R"("username":["Mira"])", true},
        TailCase{"diceNotAnObject", R"("dice_roll":[1])", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zt
