// Reading incoming frames: the kind fallbacks, the strictness of each field and the message payload.

#include "core/models/websocket_response.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

#include "features/chat/domain/json_values.h"

namespace zt {
namespace {

// Malformed text marks the test failed but does not stop it: the null document then yields an
// empty object. Text holding a JSON array also comes back as an empty object, without a failure,
// so write each literal as an object.
QJsonObject parse(const char* text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// The readable entry of the pair. Tests that mix it with kBadAttachment count on its id a1 to show
// which one was kept.
constexpr const char* kGoodAttachment =
    R"({"id":"a1","url":"https://cdn.example/a.png","file_type":"image","file_name":"a.png","file_size":3})";
// Its url is the number 7 instead of a text, which is what makes the entry unreadable.
constexpr const char* kBadAttachment = R"({"id":"a2","url":7,"file_type":"image","file_name":"b.png"})";

// Builds a complete newMessage frame and pastes the extra text straight behind the created_at
// number. The extra text must therefore be empty or begin with a comma: ,"ttl":30 gives
// "created_at":1700000000,"ttl":30 and then the two closing braces.
QString newMessage(const QString& extraPayloadFields) {
    return QStringLiteral(R"({"action":"newMessage","temp_message_id":"temp_1","message":{)"
                          R"("message_id":"m1","chat_id":"c1","user_id":"u1","content":"hi",)"
                          R"("message_type":"ooc","created_at":1700000000%1}})")
        .arg(extraPayloadFields);
}

// One row of the tables below. With no action the frame must be refused and check is not looked
// at; with an action, check may add assertions on the decoded fields.
struct DecodeCase {
    // Becomes the last part of the test's name through the lambda that closes each table, so it
    // must be unique within its table and use only letters, digits and underscores, as GoogleTest
    // demands.
    const char* name;
    QString json;
    std::optional<QString> action;  // none: the frame is rejected
    // May stay empty. Then only the action is compared, as in nullMessageIsUnknown.
    std::function<void(const WebSocketResponse&)> check = {};
};

// Holds no state of its own; it only ties the DecodeCase rows to the test body, and both tables
// run through that same body.
class Decoder : public ::testing::TestWithParam<DecodeCase> {};

// Each row goes from text to QJsonObject to WebSocketResponse::fromJson, which must either throw
// or hand back an event with the expected action.
TEST_P(Decoder, ReadsOrRejects) {
    const DecodeCase& c = GetParam();
    const QJsonObject json = parse(c.json.toUtf8().constData());
    // The refusal has to be a JsonTypeError; any other exception fails the row. The return
    // matters, because the code further down dereferences c.action, which is empty here.
    if (!c.action) {
        EXPECT_THROW(WebSocketResponse::fromJson(json), JsonTypeError);
        return;
    }
    const WebSocketResponsePtr event = WebSocketResponse::fromJson(json);
    // Stops the row on a null pointer, since the next line dereferences it.
    ASSERT_TRUE(event);
    // A wrong action does not end the row, so the field checks still run and show more of what was
    // decoded.
    EXPECT_EQ(event->action, *c.action);
    if (c.check) {
        c.check(*event);
    }
}

// Turns a check on one event class into the general form that DecodeCase stores. T has to be
// written at the call, as it cannot be deduced from a lambda.
template <typename T>
std::function<void(const WebSocketResponse&)> as(std::function<void(const T&)> check) {
    // The check is captured by value because the returned function is kept in the table and runs
    // long after this call has ended.
    return [check](const WebSocketResponse& event) {
        const T* typed = event.as<T>();
        // Guards the dereference below. ASSERT leaves only this lambda, which is allowed because
        // the lambda returns void.
        ASSERT_NE(typed, nullptr) << "unexpected event class for " << event.action.toStdString();
        check(*typed);
    };
}

// The outer object is left open on purpose: each user appends its own "type" member and the
// closing brace. Parsed alone, this text is not valid JSON.
const QString kSafety =
    QStringLiteral(R"({"chatId":"c1","messageId":"m1","safetyWarning":{"kind":"selling"})");

// The table starts with frames that have no action, where the kind comes from "type" or from a
// "message" text. The rows after them name an action and check defaults, key spellings and the
// types each field accepts.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Decoder,
    ::testing::Values(
        DecodeCase{"typeFallbackSafety", kSafety + QStringLiteral(R"(,"type":"messageSafety"})"),
                   QStringLiteral("messageSafety"),
                   as<MessageSafetyResponse>([](const MessageSafetyResponse& e) {
                       // There is no action here, so the kind was taken from "type", and the event
                       // reports that value as its action.
                       EXPECT_EQ(e.warning, SafetyWarning::selling);
                       EXPECT_EQ(e.chatId, QStringLiteral("c1"));
                   })},
        DecodeCase{"otherTypeIsUnknown", kSafety + QStringLiteral(R"(,"type":"somethingElse"})"),
                   QStringLiteral("unknown"), as<UnknownResponse>([](const UnknownResponse& e) {
                       // An unrecognised "type" does not become the action, which reads "unknown".
                       // The frame is kept in json, so the value can still be looked up there.
                       EXPECT_EQ(e.json.value(QStringLiteral("type")).toString(),
                                 QStringLiteral("somethingElse"));
                   })},
        DecodeCase{"typeFallbackAttachments",
                   QStringLiteral(
                       R"({"type":"messageAttachments","chat_id":"c1","message_id":"m1","attachments":[)") +
                       kGoodAttachment + QStringLiteral(",") + kBadAttachment + QStringLiteral(R"(,"x"]})"),
                   QStringLiteral("messageAttachments"),
                   as<MessageAttachmentsResponse>([](const MessageAttachmentsResponse& e) {
                       // Three entries go in: a good one, one with a numeric url and the bare text
                       // "x". Only the first survives, and the others do not fail the frame.
                       // ASSERT protects the index on the next line.
                       ASSERT_EQ(e.attachments.size(), 1);
                       EXPECT_EQ(e.attachments[0].id, QStringLiteral("a1"));
                   })},
        DecodeCase{"gatewayNotice",
                   QStringLiteral(R"({"message":"Internal server error","connectionId":"x"})"),
                   QStringLiteral("error"), as<ErrorResponse>([](const ErrorResponse& e) {
                       // A frame without action or type but with a text under "message" is read as
                       // an error, and that text becomes the error. An object under "message" is
                       // refused, as the next row shows, while a null there counts as absent and
                       // gives "unknown".
                       EXPECT_EQ(e.error, QStringLiteral("Internal server error"));
                       // The connectionId in the frame must not end up in one of these optional
                       // fields.
                       EXPECT_FALSE(e.tempMessageId || e.code || e.chatId || e.messageId);
                   })},
        DecodeCase{"gatewayNoticeNotText", QStringLiteral(R"({"message":{"a":1}})"), std::nullopt},
        DecodeCase{"nullMessageIsUnknown", QStringLiteral(R"({"message":null})"), QStringLiteral("unknown")},
        DecodeCase{"unnamedKind", QStringLiteral(R"({"action":"brandNew","x":1})"),
                   QStringLiteral("brandNew"), as<UnknownResponse>([](const UnknownResponse& e) {
                       // An action without a class of its own keeps its name, unlike an
                       // unrecognised "type". A numeric action, as in the next row, is refused.
                       EXPECT_EQ(e.json.value(QStringLiteral("x")).toInt(), 1);
                   })},
        DecodeCase{"numericAction", QStringLiteral(R"({"action":5})"), std::nullopt},
        DecodeCase{"pong", QStringLiteral(R"({"action":"pong"})"), QStringLiteral("pong"),
                   [](const WebSocketResponse& e) { EXPECT_NE(e.as<PongResponse>(), nullptr); }},
        DecodeCase{
            "typingEmptyCharacterIsNone",
            QStringLiteral(
                R"({"action":"typingIndicator","chat_id":"c1","user_id":"u1","characterId":"","is_typing":true})"),
            QStringLiteral("typingIndicator"),
            as<TypingIndicatorResponse>([](const TypingIndicatorResponse& e) {
                // Snake case and camel case are mixed within one frame here: chat_id stands beside
                // characterId.
                EXPECT_EQ(e.chatId, QStringLiteral("c1"));
                EXPECT_EQ(e.userId, QStringLiteral("u1"));
                EXPECT_TRUE(e.isTyping);
                // An empty text means no character, so callers need to test only for presence.
                EXPECT_FALSE(e.characterId);
                // A missing username is just empty, whereas a missing user id refuses the whole
                // frame, as typingWithoutUser shows.
                EXPECT_EQ(e.username, QString());
            })},
        DecodeCase{"typingWithoutUser", QStringLiteral(R"({"action":"typingIndicator","chatId":"c1"})"),
                   std::nullopt},
        DecodeCase{
            "settingsEmptyThumbnailIsNone",
            QStringLiteral(
                R"({"action":"chatSettingsUpdated","chat_id":"c1","thumbnail":"","background_images":["a","b"],"selected_background_index":1,"background_opacity":0.5,"roles_changed":true})"),
            QStringLiteral("chatSettingsUpdated"),
            as<ChatSettingsUpdatedResponse>([](const ChatSettingsUpdatedResponse& e) {
                // An empty thumbnail text reads as no thumbnail, the same rule as for the
                // character id above.
                EXPECT_FALSE(e.thumbnail);
                // The order of the list is kept, which the selected index relies on. One entry of
                // another type, as in ["a",1], refuses the frame instead of being dropped, because
                // a dropped entry would shift the indexes.
                EXPECT_EQ(e.backgroundImages, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
                // The index must be a whole number: 1 is read, while 1.5 is refused and not
                // rounded.
                EXPECT_EQ(e.selectedBackgroundIndex, 1);
                // Exact comparison works because 0.5 has an exact binary form; a value such as 0.1
                // would be a poorer choice for this style of check.
                EXPECT_EQ(e.backgroundOpacity, 0.5);
                EXPECT_TRUE(e.rolesChanged);
            })},
        DecodeCase{
            "settingsImagesNotTexts",
            QStringLiteral(R"({"action":"chatSettingsUpdated","chat_id":"c1","background_images":["a",1]})"),
            std::nullopt},
        DecodeCase{"settingsIndexWithFraction",
                   QStringLiteral(
                       R"({"action":"chatSettingsUpdated","chat_id":"c1","selected_background_index":1.5})"),
                   std::nullopt},
        DecodeCase{
            "appearanceBubbleRemoved",
            QStringLiteral(R"({"action":"appearanceUpdated","user_id":"u1","bubble":null,"border":null})"),
            QStringLiteral("appearanceUpdated"),
            as<AppearanceUpdatedResponse>([](const AppearanceUpdatedResponse& e) {
                // The flag tells whether the key was sent, the value what it holds. A null bubble
                // gives flag true with no value, which means removed; a nameplate that was not
                // sent leaves its flag false.
                EXPECT_TRUE(e.hasBubble);
                EXPECT_FALSE(e.bubble);
                EXPECT_FALSE(e.hasNameplate);
                EXPECT_FALSE(e.border);
            })},
        DecodeCase{"appearanceUnchanged",
                   QStringLiteral(R"({"action":"appearanceUpdated","user_id":"u1","nameplate":"gold"})"),
                   QStringLiteral("appearanceUpdated"),
                   as<AppearanceUpdatedResponse>([](const AppearanceUpdatedResponse& e) {
                       // No bubble key at all means unchanged. Testing only the value would
                       // confuse this with the removal in the row above.
                       EXPECT_FALSE(e.hasBubble);
                       EXPECT_TRUE(e.hasNameplate);
                       EXPECT_EQ(e.nameplate, QStringLiteral("gold"));
                   })},
        DecodeCase{"friendAtTopLevel",
                   QStringLiteral(R"({"action":"friendEvent","event_type":"request","from_user_id":"u2"})"),
                   QStringLiteral("friendEvent"), as<FriendEventResponse>([](const FriendEventResponse& e) {
                       // Without a "data" object the fields are read from the top level of the
                       // frame.
                       EXPECT_EQ(e.eventType, QStringLiteral("request"));
                       EXPECT_EQ(e.fromUserId, QStringLiteral("u2"));
                   })},
        DecodeCase{"friendUnderData",
                   QStringLiteral(
                       R"({"action":"friendEvent","event_type":"ignored","data":{"from_username":"Bo"}})"),
                   QStringLiteral("friendEvent"), as<FriendEventResponse>([](const FriendEventResponse& e) {
                       // Once "data" is there, the fields come from it: the outer event_type
                       // "ignored" has no effect, and its absence inside "data" gives "unknown".
                       EXPECT_EQ(e.eventType, QStringLiteral("unknown"));
                       EXPECT_EQ(e.fromUsername, QStringLiteral("Bo"));
                   })},
        DecodeCase{"friendDataNotObject", QStringLiteral(R"({"action":"friendEvent","data":"x"})"),
                   std::nullopt},
        // A balance is read exactly (also beyond 2^53) or the event is refused: not cut, not saturated.
        DecodeCase{"creditsBalanceExact",
                   QStringLiteral(R"({"action":"creditsChanged","data":{"balance":9007199254740993}})"),
                   QStringLiteral("creditsChanged"),
                   as<CreditsChangedResponse>([](const CreditsChangedResponse& e) {
                       // The number is 2^53 + 1. A detour through double would give
                       // 9007199254740992, one less, so this row fails if the exact path is lost.
                       EXPECT_EQ(e.balance, 9007199254740993LL);
                       // A missing reason is an empty text and not a refusal. The rows that follow
                       // hold balances that do not fit: 12.7, 1e300, and 2^63, which is one more
                       // than the largest signed 64-bit value.
                       EXPECT_EQ(e.reason, QString());
                   })},
        DecodeCase{"creditsBalanceFraction",
                   QStringLiteral(R"({"action":"creditsChanged","data":{"balance":12.7}})"), std::nullopt},
        DecodeCase{"creditsBalanceHuge",
                   QStringLiteral(R"({"action":"creditsChanged","data":{"balance":1e300}})"), std::nullopt},
        DecodeCase{"creditsBalanceBeyond64Bits",
                   QStringLiteral(R"({"action":"creditsChanged","data":{"balance":9223372036854775808}})"),
                   std::nullopt},
        DecodeCase{"aiErrorNumericCode", QStringLiteral(R"({"action":"aiError","code":42})"),
                   QStringLiteral("aiError"), as<AiErrorResponse>([](const AiErrorResponse& e) {
                       // A code of the wrong type is dropped here and the frame survives, so the
                       // failure still reaches its receiver with the default text. Without a code
                       // the reply does not count as held back.
                       EXPECT_FALSE(e.code);
                       EXPECT_EQ(e.error, QStringLiteral("Unknown AI error"));
                       EXPECT_FALSE(e.heldBack());
                   })},
        DecodeCase{"aiErrorHeldBack",
                   QStringLiteral(R"({"action":"aiError","code":"reply_held_back","ownKey":"bad"})"),
                   QStringLiteral("aiError"), as<AiErrorResponse>([](const AiErrorResponse& e) {
                       // heldBack() follows from the code reply_held_back.
                       EXPECT_TRUE(e.heldBack());
                       EXPECT_EQ(e.ownKey, QStringLiteral("bad"));
                   })},
        DecodeCase{"chunkDefaults", QStringLiteral(R"({"action":"aiChunk"})"), QStringLiteral("aiChunk"),
                   as<AiChunkResponse>([](const AiChunkResponse& e) {
                       // A chunk with neither text nor provider is still accepted: the text is
                       // empty and the provider gets a fixed default name.
                       EXPECT_EQ(e.text, QString());
                       EXPECT_EQ(e.provider, QStringLiteral("venice"));
                   })},
        DecodeCase{"estimateDefaults",
                   QStringLiteral(R"({"action":"estimateSummaryCost","creditsNeeded":3})"),
                   QStringLiteral("estimateSummaryCost"),
                   as<EstimateSummaryCostResponse>([](const EstimateSummaryCostResponse& e) {
                       // Only the cost was sent; the token count that is missing reads as 0.
                       EXPECT_EQ(e.creditsNeeded, 3);
                       EXPECT_EQ(e.inputTokens, 0);
                   })},
        DecodeCase{
            "editedWithoutTime",
            QStringLiteral(R"({"action":"messageEdited","chatId":"c1","messageId":"m1","content":"x"})"),
            std::nullopt},
        DecodeCase{
            "editedSnakeCase",
            QStringLiteral(
                R"({"action":"messageEdited","chat_id":"c1","message_id":"m1","content":"x","updated_at":5})"),
            QStringLiteral("messageEdited"), as<MessageEditedResponse>([](const MessageEditedResponse& e) {
                // The time of the edit is required: the row above lacks it and is refused. This
                // row also shows the snake case spelling of the ids and the time.
                EXPECT_EQ(e.updatedAt, 5);
                EXPECT_EQ(e.messageId, QStringLiteral("m1"));
            })},
        DecodeCase{
            "deletedByModerator",
            QStringLiteral(
                R"({"action":"messageDeleted","chatId":"c1","messageId":"m1","byModerator":"yes","by_moderator":true})"),
            QStringLiteral("messageDeleted"),
            as<MessageDeletedResponse>([](const MessageDeletedResponse& e) { EXPECT_TRUE(e.byModerator); })},
        DecodeCase{
            "reactionsBothForms",
            QStringLiteral(
                R"({"action":"messageReactions","chatId":"c1","messageId":"m1","all_reactions":{"u1":["👍","🔥"]},"reactions":{"u2":"😀"}})"),
            QStringLiteral("messageReactions"),
            as<MessageReactionsResponse>([](const MessageReactionsResponse& e) {
                // Both keys feed one map from user to reactions. The list under all_reactions
                // gives u1 two entries.
                EXPECT_EQ(e.reactions.value(QStringLiteral("u1")).size(), 2);
                // The older-looking single text under "reactions" is wrapped into a list of one,
                // so readers of the map handle only lists.
                EXPECT_EQ(e.reactions.value(QStringLiteral("u2")), QStringList{QStringLiteral("😀")});
            })},
        DecodeCase{
            "gameUpdatedSnakeFirstAndBadGame",
            QStringLiteral(
                R"({"action":"gameUpdated","chat_id":"a","chatId":"b","messageId":"m","game":{"kind":"chess"},"updated_at":9})"),
            QStringLiteral("gameUpdated"), as<GameUpdatedResponse>([](const GameUpdatedResponse& e) {
                // When both spellings are present, chat_id wins over chatId: "a" and not "b".
                EXPECT_EQ(e.chatId, QStringLiteral("a"));
                EXPECT_EQ(e.messageId, QStringLiteral("m"));
                // A game that cannot be read leaves the field empty, and the rest of the event
                // stays usable.
                EXPECT_FALSE(e.game);
                // 9 is accepted, while 9.9 in the next row refuses the frame instead of being cut
                // to 9.
                EXPECT_EQ(e.updatedAt, 9);
            })},
        DecodeCase{
            "gameUpdatedFractionTime",
            QStringLiteral(R"({"action":"gameUpdated","chat_id":"a","messageId":"m","updated_at":9.9})"),
            std::nullopt},
        DecodeCase{"safetyWithoutWarning",
                   QStringLiteral(
                       R"({"action":"messageSafety","chatId":"c1","messageId":"m1","safetyWarning":"x"})"),
                   std::nullopt},
        DecodeCase{"readUpToBothForms",
                   QStringLiteral(
                       R"({"action":"readUpTo","chat_id":"c1","userId":"u1","timestamp":17,"readAt":18})"),
                   QStringLiteral("readUpTo"), as<ReadUpToResponse>([](const ReadUpToResponse& e) {
                       EXPECT_EQ(e.chatId, QStringLiteral("c1"));
                       EXPECT_EQ(e.userId, QStringLiteral("u1"));
                       // readAt takes precedence over timestamp when both are sent: 18 and not 17.
                       EXPECT_EQ(e.readAt, 18);
                   })},
        DecodeCase{"ackWithoutChat", QStringLiteral(R"({"action":"messageAck","message_id":"m1"})"),
                   std::nullopt},
        DecodeCase{
            "participantChangedWithoutTime",
            QStringLiteral(
                R"({"action":"chatParticipantChanged","chat_id":"c","change_type":"x","target_user_id":"u","target_username":"n","changed_by":"b"})"),
            std::nullopt},
        DecodeCase{
            "errorWithRefusal",
            QStringLiteral(
                R"({"action":"error","error":"no","code":"content_not_allowed","category":"hate","field":"text","message_id":"m1","retryable":false})"),
            QStringLiteral("error"), as<ErrorResponse>([](const ErrorResponse& e) {
                // ASSERT, because the lines below dereference the optional result.
                ASSERT_TRUE(e.refusal());
                // The reason is derived from the code content_not_allowed; the category is read
                // from its own key.
                EXPECT_EQ(e.refusal()->reason, RefusalReason::notAllowedAnywhere);
                EXPECT_EQ(e.refusal()->category, RefusalCategory::hate);
                // Sent as a boolean it is kept. A text such as "no" refuses the frame, as
                // errorMistypedRetryable shows.
                EXPECT_EQ(e.retryable, false);
            })},
        DecodeCase{"errorWithOtherCode", QStringLiteral(R"({"action":"error","code":"narrator_owner_only"})"),
                   QStringLiteral("error"), as<ErrorResponse>([](const ErrorResponse& e) {
                       // No error text was sent, so the default stands in for it.
                       EXPECT_EQ(e.error, QStringLiteral("Unknown error"));
                       // A code that does not stand for a content refusal gives no refusal; the
                       // event is still an ordinary error.
                       EXPECT_FALSE(e.refusal());
                   })},
        DecodeCase{"errorMistypedRetryable", QStringLiteral(R"({"action":"error","retryable":"no"})"),
                   std::nullopt},
        DecodeCase{"directRefusedDefaults", QStringLiteral(R"({"action":"directMessageRefused"})"),
                   QStringLiteral("directMessageRefused"),
                   as<DirectMessageRefusedResponse>([](const DirectMessageRefusedResponse& e) {
                       // Even the chat id may be missing here, unlike in messageAck, where its
                       // absence refuses the frame.
                       EXPECT_EQ(e.chatId, QString());
                       EXPECT_EQ(e.reason, QStringLiteral("not_friends"));
                   })},
        DecodeCase{"commandErrorDefaults", QStringLiteral(R"({"action":"commandError","command":"roll"})"),
                   QStringLiteral("commandError"),
                   as<CommandErrorResponse>([](const CommandErrorResponse& e) {
                       // The command was sent without an error text, so a default sentence is
                       // filled in.
                       EXPECT_EQ(e.error, QStringLiteral("That command could not be run"));
                   })}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// These rows vary the nested message object. Missing optional fields take defaults; a wrong type
// refuses the frame for some fields and just leaves others empty, and the rows pin which field
// does which.
INSTANTIATE_TEST_SUITE_P(
    NewMessage, Decoder,
    ::testing::Values(
        DecodeCase{"minimal", newMessage(QString()), QStringLiteral("newMessage"),
                   as<NewMessageResponse>([](const NewMessageResponse& e) {
                       // The temporary id stands beside the message object in the frame, not
                       // inside it.
                       EXPECT_EQ(e.tempMessageId, QStringLiteral("temp_1"));
                       EXPECT_EQ(e.message.createdAt, 1700000000);
                       EXPECT_TRUE(e.message.attachments.isEmpty());
                       EXPECT_FALSE(e.message.edited || e.message.deleted);
                       // A missing ttl reads as 0.
                       EXPECT_EQ(e.message.ttl, 0);
                   })},
        DecodeCase{
            "oneUnreadableAttachmentIsSkipped",
            newMessage(QStringLiteral(R"(,"attachments":[%1,%2,"x"])").arg(kGoodAttachment, kBadAttachment)),
            QStringLiteral("newMessage"), as<NewMessageResponse>([](const NewMessageResponse& e) {
                // The good entry stays while the numeric url and the text "x" are skipped. If
                // "attachments" itself is no list, as in the next row, the frame is refused.
                ASSERT_EQ(e.message.attachments.size(), 1);
                EXPECT_EQ(e.message.attachments[0].id, QStringLiteral("a1"));
            })},
        DecodeCase{"attachmentsNotAList", newMessage(QStringLiteral(R"(,"attachments":"x")")), std::nullopt},
        // Whole numbers are read exactly; a fraction fails the frame as another type does.
        DecodeCase{"ttlFraction", newMessage(QStringLiteral(R"(,"ttl":30.9)")), std::nullopt},
        DecodeCase{"ttlWhole",
                   newMessage(QStringLiteral(R"(,"ttl":30,"edited":null,"updated_at":1700000001)")),
                   QStringLiteral("newMessage"), as<NewMessageResponse>([](const NewMessageResponse& e) {
                       EXPECT_EQ(e.message.ttl, 30);
                       // An explicit null counts as not edited, but the text "yes" refuses the
                       // frame in editedAsText.
                       EXPECT_FALSE(e.message.edited);
                       EXPECT_EQ(e.message.updatedAt, 1700000001);
                   })},
        DecodeCase{
            "createdAtWithFraction",
            QStringLiteral(
                R"({"action":"newMessage","message":{"message_id":"m1","chat_id":"c1","user_id":"u1","content":"hi","message_type":"ic","created_at":1.5}})"),
            std::nullopt},
        DecodeCase{"editedAsText", newMessage(QStringLiteral(R"(,"edited":"yes")")), std::nullopt},
        DecodeCase{"diceNotAnObject", newMessage(QStringLiteral(R"(,"dice_roll":[1])")), std::nullopt},
        DecodeCase{"unreadableDiceIsNone", newMessage(QStringLiteral(R"(,"dice_roll":{"dice":[]})")),
                   QStringLiteral("newMessage"), as<NewMessageResponse>([](const NewMessageResponse& e) {
                       // An object with an empty dice list gives no roll. A value that is no
                       // object, such as [1] in the row above, refuses the frame.
                       EXPECT_FALSE(e.message.diceRoll);
                   })},
        DecodeCase{
            "lenientReaders",
            newMessage(QStringLiteral(
                R"(,"mentions":"x","chat_event":5,"game":{"kind":"x"},"coin_flip":{"side":"edge"},"safety_warning":"x")")),
            QStringLiteral("newMessage"), as<NewMessageResponse>([](const NewMessageResponse& e) {
                // Mentions given as a text become an empty list, where attachments given as a text
                // would refuse the frame.
                EXPECT_TRUE(e.message.mentions.isEmpty());
                // Each of these four got an unusable value, such as the coin side "edge", and is
                // left empty without harming the message.
                EXPECT_FALSE(e.message.chatEvent || e.message.game || e.message.coinFlip ||
                             e.message.safetyWarning);
            })},
        DecodeCase{"messageMissing", QStringLiteral(R"({"action":"newMessage"})"), std::nullopt},
        DecodeCase{"tempIdMistyped", QStringLiteral(R"({"action":"newMessage","temp_message_id":3})"),
                   std::nullopt}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// Pins the exact key order of the written payload and checks that writing and reading again loses
// nothing.
TEST(WebSocketMessagePayload, WritesItsKeysInOrderAndReadsBackEqual) {
    const QJsonObject json = parse(
        R"({"message_id":"m1","chat_id":"c1","user_id":"u1","content":"hi","message_type":"narrator",
            "character_id":"ch","created_at":5,"updated_at":6,"edited":true,"ttl":2,
            "attachments":[{"id":"a1","url":"https://x/a","file_type":"image","file_name":"a"}],
            "reply_to_message_id":"m0","username":"Ann","mentions":[],
            "coin_flip":{"side":"tails","label":" call "},"safety_warning":{"kind":"money"}})");
    const WebSocketMessagePayload payload = WebSocketMessagePayload::fromJson(json);
    // An ordered object is needed to see the order at all, since QJsonObject keeps its keys
    // sorted.
    const OrderedJsonObject written = payload.toJson();
    // "deleted" is written although the input lacked it, and the empty "mentions" is left out.
    // Optional keys such as character_id follow after attachments, wherever they stood in the
    // input.
    EXPECT_EQ(written.keys(),
              (QStringList{"message_id", "chat_id", "user_id", "content", "message_type", "created_at",
                           "edited", "deleted", "ttl", "attachments", "character_id", "updated_at",
                           "reply_to_message_id", "username", "coin_flip", "safety_warning"}));
    // Equality holds despite the omitted mentions, because a missing list reads back as an empty
    // one.
    EXPECT_EQ(WebSocketMessagePayload::fromJson(written.toObject()), payload);
}

// Uses only the required fields, and shows that an empty content text is acceptable.
TEST(WebSocketMessagePayload, AlwaysWritesAttachmentsButMentionsOnlyWhenThereAreSome) {
    const WebSocketMessagePayload bare = WebSocketMessagePayload::fromJson(parse(
        R"({"message_id":"m","chat_id":"c","user_id":"u","content":"","message_type":"ic","created_at":1})"));
    const OrderedJsonObject written = bare.toJson();
    // Must be an empty array, not a missing key; a missing key would give an undefined value and
    // fail the comparison.
    EXPECT_EQ(written.value(QStringLiteral("attachments")), QJsonValue(QJsonArray()));
    EXPECT_FALSE(written.contains(QStringLiteral("mentions")));
}

// Called directly, the reader never refuses: what is not a list gives an empty result. The refusal
// of such a value in a newMessage frame is therefore decided outside this function.
TEST(AttachmentsFromJson, IsTolerantOfEverything) {
    EXPECT_TRUE(attachmentsFromJson(QJsonValue(QStringLiteral("x"))).isEmpty());
    EXPECT_TRUE(attachmentsFromJson(QJsonValue()).isEmpty());
    // Of the four entries the numeric url and the 3 are skipped. The good entry appears twice and
    // both copies count, so duplicates are not merged.
    const QJsonArray list{parse(kBadAttachment), parse(kGoodAttachment), 3, parse(kGoodAttachment)};
    EXPECT_EQ(attachmentsFromJson(list).size(), 2);
}

}  // namespace
}  // namespace zt
