// The byte reader of "newMessage" frames against the document route it stands in for: whenever it
// reads a frame, the event equals what fromJson makes of the parsed frame; the common frame is always
// read; everything else is declined.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QRandomGenerator>

#include "core/models/websocket_response.h"
#include "features/chat/data/models/json_number_cases.h"

namespace zt {
namespace {

// What the document route gives: the event, or none when it refuses the frame.
std::optional<WebSocketResponsePtr> documentEvent(const QByteArray& frame) {
    // Qt's own parser judges the syntax first, so damaged JSON ends here and never reaches
    // fromJson.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(frame, &error);
    // A list at the top is valid JSON too, but fromJson takes an object, so such a frame counts as
    // refused.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    try {
        return WebSocketResponse::fromJson(doc.object());
    } catch (const std::exception&) {
        // A refusal by type becomes "no event", the same form as a syntax error, so check() has a
        // single case to compare with.
        return std::nullopt;
    }
}

// With mustRead false a declined frame passes, but a frame that is read still has to match the
// document route. So the flag only adds a demand and never relaxes the comparison.
void check(const QByteArray& frame, bool mustRead) {
    // Puts the start of the frame into any failure below, cut to 300 bytes. The callers loop over
    // many frames, and the failing one could not be told apart otherwise.
    SCOPED_TRACE(frame.left(300).toStdString());
    const std::optional<WebSocketResponsePtr> ours = WebSocketResponse::fromFrame(frame);
    if (mustRead) {
        // A fatal assertion leaves only this function, not the test that called it, so a calling
        // loop goes on unless it looks for failures itself.
        ASSERT_TRUE(ours.has_value()) << "the common frame was declined";
    }
    if (!ours) {
        return;
    }
    const std::optional<WebSocketResponsePtr> theirs = documentEvent(frame);
    // The rule has one direction: the byte reader may decline what the document route accepts, but
    // must not accept what that route refuses.
    ASSERT_TRUE(theirs.has_value()) << "read a frame the document route refuses";
    const auto* a = (*ours)->as<NewMessageResponse>();
    const auto* b = (*theirs)->as<NewMessageResponse>();
    // as<> gives a pointer, so an event of another kind shows up here as null before it is
    // dereferenced.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*a, *b);
}

// Holds in one frame what the byte reader must cope with itself: an unknown key with nested
// values, escapes, a four-byte character, nulls for optional keys, line breaks between tokens, and
// a list item, 5, that is no attachment and has to be skipped in both routes.
const char* const kFrame = R"({"action":"newMessage","temp_message_id":"temp_1","extra":[1,{"x":null}],
 "message":{"message_id":"m1","chat_id":"c1","user_id":"u1","content":"Hi \"you\" \u00e9 🎲","message_type":"ooc",
 "character_id":null,"created_at":1700000000,"updated_at":1700000100,"edited":false,"deleted":true,"ttl":30,
 "username":"Ann","reply_to_message_id":"m0","triggered_by":null,"dice_roll":null,
 "attachments":[{"id":"a","url":"https://x/a.png","file_type":"image","file_name":"a.png","width":4,"height":3,
   "file_size":10},5,{"id":"v","url":"u","file_type":"Audio","file_name":"v","waveform":[1,150],"duration_ms":9}],
 "mentions":[{"kind":"user","id":"u9","name":"Ann"},{"kind":"character","id":"c","name":"Bo","user_id":"u2"}]}})";

TEST(WebSocketFrameReader, TheCommonFrameReadsAsTheDocumentReadsIt) {
    check(kFrame, true);
    // The other extreme: only the required keys, an empty content, a time before 1970, and
    // "message" ahead of "action", so the reader cannot count on the action coming first.
    check(R"({"message":{"message_id":"m","chat_id":"c","user_id":"u","content":"","message_type":"ic",
              "created_at":-1},"action":"newMessage"})",
          true);
}

// Every number text where a frame holds numbers (times, the life time, an attachment's size, a value
// skipped at the top or deep in the message) reads as the document reads it; a number no double holds
// fails the frame, as there.
TEST(WebSocketFrameReader, NumbersAgreeWithTheDocument) {
    for (const char* n : testing::kJsonNumberCases) {
        // The number is spliced in as text. Passing it through a double first would lose the
        // spelling, which is the very thing under test.
        const QByteArray number(n);
        const QByteArray head =
            R"({"action":"newMessage","message":{"message_id":"m","chat_id":"c","user_id":"u",
            "content":"x","message_type":"ic",)";
        // Each frame is valid apart from the number, and the closing braces differ with its place:
        // for the text 7 the first frame ends in "created_at":7}} while the last one closes the
        // message before its "extra" key.
        const QByteArray frames[] = {
            head + "\"created_at\":" + number + "}}",
            head + "\"created_at\":1,\"updated_at\":" + number + "}}",
            head + "\"created_at\":1,\"ttl\":" + number + "}}",
            head + "\"created_at\":1,\"extra\":{\"a\":[" + number + "]}}}",
            head + R"("created_at":1,"attachments":[{"id":"a","url":"u","file_type":"image","file_name":"f",
                "file_size":)" +
                number + "}]}}",
            head + "\"created_at\":1},\"extra\":" + number + "}",
        };
        for (const QByteArray& frame : frames) {
            check(frame, false);
            // The list around the number is there because a JSON document holds a list or an
            // object. A null document means Qt could not parse the number, and then the frame must
            // be declined even where the number sits under a key that is merely skipped.
            if (QJsonDocument::fromJson("[" + number + "]").isNull()) {
                EXPECT_FALSE(WebSocketResponse::fromFrame(frame).has_value()) << n;
            }
        }
    }
}

TEST(WebSocketFrameReader, OtherFramesAreDeclinedOrAgree) {
    // Mixes frames of other kinds, a repeated key, missing or mistyped fields, and input that is
    // empty or has something after the object. None is marked as one that must be read, so each
    // may be declined or has to agree.
    const char* const cases[] = {
        R"({"action":"messageAck","message_id":"m","chat_id":"c"})",
        R"({"action":"newMessage"})",
        R"({"action":"newMessage","message":"x"})",
        R"({"action":null,"type":"messageSafety"})",
        R"({"message":"Internal server error"})",
        R"({"action":"newMessage","action":"newMessage","message":{}})",
        R"({"action":"newMessage","temp_message_id":5,"message":{"message_id":"m","chat_id":"c","user_id":"u",
            "content":"x","message_type":"ic","created_at":1}})",
        R"({"action":"newMessage","message":{"message_id":"m","chat_id":"c","user_id":"u","content":"x",
            "created_at":1}})",
        R"({"action":"newMessage","message":{"message_id":"m","chat_id":"c","user_id":"u","content":"x",
            "message_type":"ic","created_at":1,"ttl":2.9}})",
        R"({"action":"newMessage","message":{"message_id":"m","chat_id":"c","user_id":"u","content":"x",
            "message_type":"ic","created_at":1,"coin_flip":{"side":"heads"}}})",
        R"({"action":"newMessage","message":{"message_id":"m","chat_id":"c","user_id":"u","content":"x",
            "message_type":"ic","created_at":1,"edited":1}})",
        R"({"action":"newMessage","message":{"message_id":"m","chat_id":"c","user_id":"u","content":"x",
            "message_type":"ic","created_at":1,"attachments":[{"id":"a"}]}})",
        "",
        "{} {}",
    };
    for (const char* frame : cases) {
        check(QByteArray(frame), false);
    }
}

// Replaces one byte at each position in turn, which reaches states of the reader that no
// hand-written case names.
TEST(WebSocketFrameReader, DamagedFramesNeverDisagree) {
    const QByteArray base(kFrame);
    const char replacements[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '1', '-', '.', 'n', ' '};
    // The fixed seed gives the same replacements on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (qsizetype i = 0; i < base.size(); ++i) {
        // Starts again from the intact frame, so damage does not pile up and each trial differs
        // from it in at most one byte.
        QByteArray damaged = base;
        // The array holds single chars, so its size in bytes is its number of entries, 13, and the
        // index runs from 0 to 12. The byte drawn may equal the one it replaces, which leaves a
        // good frame and is fine here.
        damaged[i] = replacements[random.bounded(int(sizeof replacements))];
        check(damaged, false);
        // Stops at the first disagreement, since check() returns here after a failure and the loop
        // would otherwise report one for many positions.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace zt
