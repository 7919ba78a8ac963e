// The frames the client writes: exact texts, key order and the presence rules of each action.

#include "core/models/websocket_action.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <functional>
#include <memory>

#include "core/models/ordered_json.h"

namespace zt {
namespace {

// One row of the table. The action is built by a function when the test body runs, not while the
// table is set up, and is handed over as the base type so that a single test body serves every
// kind of action.
struct FrameCase {
    // Becomes the last part of the test's name through the generator at the end of the table, so
    // it has to be unique among the rows and made of characters GoogleTest accepts in a name, with
    // no spaces or dashes.
    const char* name;
    std::function<std::unique_ptr<WebSocketAction>()> make;
    // The whole frame in compact form. A stray space or a moved key here makes the row fail.
    const char* expected;
};

// Sets just the five fields that the "sendMessageFull" row expects. That row's text has no keys
// for the rest of the attachment, so setting another field here may mean extending the text there.
Attachment picture() {
    Attachment a;
    a.id = QStringLiteral("a1");
    a.url = QStringLiteral("https://cdn.example/a1.png");
    a.type = AttachmentType::image;
    a.fileName = QStringLiteral("a1.png");
    a.fileSize = 10;
    return a;
}

// The user id is filled in on purpose: it gives "sendMessageFull" something that must not turn up
// in the frame. Without it that row could not tell a dropped field from an unset one.
Mention character() {
    Mention m;
    m.kind = MentionKind::character;
    m.id = QStringLiteral("c9");
    m.name = QStringLiteral("Ann Lee");
    m.userId = QStringLiteral("u7");  // the long stored form; the frame carries kind, id and name only
    return m;
}

// Holds no state of its own; each row of the table reaches the body through GetParam().
class ActionFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ActionFrames, WritesExactlyTheExpectedText) {
    const FrameCase& c = GetParam();
    // Compares bytes, not parsed objects, because parsed objects would be equal whatever their key
    // order. The temporary action lives until the end of the full expression, so toJson() never
    // works on a destroyed object.
    EXPECT_EQ(c.make()->toJson().toJson(), QByteArray(c.expected));
}

// Adding an action means adding a row here, with the text written by hand rather than taken from
// the code under test. The function after the rows turns each row's name into the test's name, so
// a failure shows as, for example, All/ActionFrames.WritesExactlyTheExpectedText/ping.
INSTANTIATE_TEST_SUITE_P(
    All, ActionFrames,
    ::testing::Values(
        FrameCase{"leave", [] { return std::make_unique<LeaveChatAction>(LeaveChatAction::instance()); },
                  R"({"action":"leaveChat"})"},
        FrameCase{"ping", [] { return std::make_unique<PingAction>(PingAction::instance()); },
                  R"({"action":"ping"})"},
        FrameCase{"join", [] { return std::make_unique<JoinChatAction>(QStringLiteral("c1")); },
                  R"({"action":"joinChat","chat_id":"c1"})"},
        FrameCase{
            "typingOnWithCharacter",
            [] { return std::make_unique<TypingAction>(QStringLiteral("c1"), true, QStringLiteral("ch")); },
            R"({"action":"typing","chat_id":"c1","is_typing":true,"character_id":"ch"})"},
        FrameCase{
            "typingOffDropsCharacter",
            [] { return std::make_unique<TypingAction>(QStringLiteral("c1"), false, QStringLiteral("ch")); },
            R"({"action":"typing","chat_id":"c1","is_typing":false})"},
        FrameCase{"typingOnWithoutCharacter",
                  [] { return std::make_unique<TypingAction>(QStringLiteral("c1"), true); },
                  R"({"action":"typing","chat_id":"c1","is_typing":true})"},
        FrameCase{"readUpTo",
                  [] { return std::make_unique<ReadUpToAction>(QStringLiteral("c1"), 1700000000123); },
                  R"({"action":"readUpTo","chat_id":"c1","timestamp":1700000000123})"},
        FrameCase{"edit",
                  [] {
                      // The content holds two quote characters. The expected text is a raw string,
                      // so the backslash before each of them is a real byte of the frame, which
                      // proves that the text is escaped when written.
                      return std::make_unique<EditMessageAction>(QStringLiteral("c1"), QStringLiteral("m1"),
                                                                 QStringLiteral("new \"text\""));
                  },
                  R"({"action":"editMessage","chat_id":"c1","message_id":"m1","content":"new \"text\""})"},
        FrameCase{
            "delete",
            [] { return std::make_unique<DeleteMessageAction>(QStringLiteral("c1"), QStringLiteral("m1")); },
            R"({"action":"deleteMessage","chat_id":"c1","message_id":"m1"})"},
        FrameCase{
            "reactAdd",
            [] {
                return std::make_unique<ReactToMessageAction>(QStringLiteral("c1"), QStringLiteral("m1"),
                                                              QStringLiteral("👍"), true);
            },
            R"({"action":"reactToMessage","chat_id":"c1","message_id":"m1","reaction":"👍","op":"add"})"},
        FrameCase{
            "reactRemove",
            [] {
                // The counterpart of "reactAdd": false gives "remove". The reaction here is a
                // plain text with colons, which passes through unchanged.
                return std::make_unique<ReactToMessageAction>(QStringLiteral("c1"), QStringLiteral("m1"),
                                                              QStringLiteral(":e:5:"), false);
            },
            R"({"action":"reactToMessage","chat_id":"c1","message_id":"m1","reaction":":e:5:","op":"remove"})"},
        FrameCase{"commandDefaultsToEmptyTheme",
                  [] {
                      // A null QString for the arguments must be written as "" and not as null.
                      // The theme is not given at all and still has its key, while the character,
                      // the message type and the temporary id are left out when not given.
                      return std::make_unique<CommandAction>(QStringLiteral("c1"), QStringLiteral("flip"),
                                                             QString());
                  },
                  R"({"action":"command","chat_id":"c1","name":"flip","args":"","theme_id":""})"},
        FrameCase{
            "commandWithEverything",
            [] {
                // With all arguments given, the optional keys follow the fixed ones in the order
                // character_id, message_type, temp_message_id.
                return std::make_unique<CommandAction>(QStringLiteral("c1"), QStringLiteral("roll"),
                                                       QStringLiteral("2d6 fire"), QStringLiteral("t1"),
                                                       QStringLiteral("ch"), QStringLiteral("ic"),
                                                       QStringLiteral("temp_1"));
            },
            R"({"action":"command","chat_id":"c1","name":"roll","args":"2d6 fire","theme_id":"t1","character_id":"ch","message_type":"ic","temp_message_id":"temp_1"})"},
        FrameCase{
            "summary",
            [] { return std::make_unique<AiSummarizeAction>(QStringLiteral("c1"), QStringLiteral("de_AT")); },
            R"({"action":"aiSummarize","chat_id":"c1","locale":"de_AT"})"},
        FrameCase{"estimate",
                  [] { return std::make_unique<EstimateSummaryCostAction>(QStringLiteral("c1")); },
                  R"({"action":"estimateSummaryCost","chat_id":"c1"})"},
        FrameCase{"respond",
                  [] {
                      // Two texts of the same type follow the chat id, so swapping them would
                      // compile. The differing values "ch" and "en" are what would reveal it.
                      return std::make_unique<AiRespondAction>(QStringLiteral("c1"), QStringLiteral("ch"),
                                                               QStringLiteral("en"));
                  },
                  R"({"action":"aiRespond","chat_id":"c1","character_id":"ch","locale":"en"})"},
        FrameCase{
            "evaluateTurn",
            [] { return std::make_unique<AiEvaluateTurnAction>(QStringLiteral("c1"), QStringLiteral("en")); },
            R"({"action":"aiEvaluateTurn","chat_id":"c1","locale":"en"})"},
        FrameCase{
            "question",
            [] {
                // The role is listed first here, yet the expected text has "content" before
                // "role": a QJsonObject keeps its keys sorted. Only the outer frame keeps the
                // order in which its keys were inserted.
                const QJsonArray history{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                     {QStringLiteral("content"), QStringLiteral("hi")}}};
                // The history goes in as a ready JSON list and appears in the frame between the
                // question and the locale.
                return std::make_unique<AiQaAction>(QStringLiteral("c1"), QStringLiteral("who?"), history,
                                                    QStringLiteral("en"));
            },
            R"({"action":"aiQa","chat_id":"c1","question":"who?","conversation_history":[{"content":"hi","role":"user"}],"locale":"en"})"},
        FrameCase{
            "sendMessagePlain",
            [] {
                // An empty attachment list is still written, as []. The missing character, reply,
                // mentions and AI block leave no key behind, not even a null.
                return std::make_unique<SendMessageAction>(QStringLiteral("c1"), QStringLiteral("hello"),
                                                           MessageType::ooc, QList<Attachment>{},
                                                           std::nullopt, QStringLiteral("temp_1"));
            },
            R"({"action":"sendMessage","chat_id":"c1","content":"hello","message_type":"ooc","attachments":[],"temp_message_id":"temp_1"})"},
        FrameCase{
            "sendMessageFull",
            [] {
                // Every optional part is set, which fixes the order of the trailing keys:
                // character_id, temp_message_id, reply_to_message_id, mentions, ai_blocked. Inside
                // the attachment and the mention the keys are sorted instead, so "file_name" comes
                // before "id" although picture() sets the id first.
                return std::make_unique<SendMessageAction>(
                    QStringLiteral("c1"), QStringLiteral("hi @Ann Lee"), MessageType::ic,
                    QList<Attachment>{picture()}, QStringLiteral("ch"), QStringLiteral("temp_2"),
                    QStringLiteral("m0"), QList<Mention>{character()}, true);
            },
            R"({"action":"sendMessage","chat_id":"c1","content":"hi @Ann Lee","message_type":"ic","attachments":[{"file_name":"a1.png","file_size":10,"file_type":"image","id":"a1","url":"https://cdn.example/a1.png"}],"character_id":"ch","temp_message_id":"temp_2","reply_to_message_id":"m0","mentions":[{"id":"c9","kind":"character","name":"Ann Lee"}],"ai_blocked":true})"}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// Checks the container that the frames' key order rests on, apart from any action.
TEST(OrderedJsonObject, KeepsInsertionOrderAndReplacesInPlace) {
    OrderedJsonObject o;
    o.insert(QStringLiteral("z"), 1);
    o.insert(QStringLiteral("a"), QStringLiteral("x"));
    // Inserting "z" a second time replaces 1 by null but leaves the key in first place. Had it
    // been removed and appended, the keys would read a, z.
    o.insert(QStringLiteral("z"), QJsonValue());
    EXPECT_EQ(o.keys(), (QStringList{QStringLiteral("z"), QStringLiteral("a")}));
    EXPECT_EQ(o.toJson(), QByteArray(R"({"z":null,"a":"x"})"));
    // The plain object compares equal although "a" is listed first here, because QJsonObject does
    // not keep insertion order. The null value must survive the conversion as a key that is
    // present.
    EXPECT_EQ(o.toObject(),
              (QJsonObject{{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("z"), QJsonValue()}}));
    // compactJson also takes a single value, so a number or a text is written without a list or an
    // object around it.
    EXPECT_EQ(compactJson(QJsonValue(1.5)), QByteArray("1.5"));
    EXPECT_EQ(compactJson(QJsonValue(QStringLiteral("a\"b"))), QByteArray(R"("a\"b")"));
}

}  // namespace
}  // namespace zt
