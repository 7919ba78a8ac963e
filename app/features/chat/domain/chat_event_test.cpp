/*
 * Tests reading and writing of chat events. A table covers which fields each kind needs, and
 * further tests look at how damaged fields are read, at the threads switch and at a full round
 * trip. JSON literals go through parse into ChatEvent::tryFromJson, and the fixture resets the
 * shared switch after each test.
 */
#include "features/chat/domain/chat_event.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "features/chat/domain/feature_switches.h"

namespace zt {
namespace {

// Gives an empty object when the text is not valid JSON, and that reads as an event without a
// kind. A case expected to be rejected must therefore be well-formed, or it no longer tests the
// field it is about.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

class ChatEventTest : public ::testing::Test {
protected:
    // The switch outlives a single test. Without this reset, a test that turns it on would change
    // what later tests read, and ThreadEventsNeedTheThreadsSwitch relies on starting with it off.
    void TearDown() override { ThreadsSwitch::on().setValue(false); }
};

TEST_F(ChatEventTest, CompletenessPerKind) {
    struct Case {
        const char* json;
        bool reads;
    };
    // Rejected rows differ from a readable event in one detail where possible: the banked move has
    // points but no total, the time is text instead of a number, the role name is only blanks, or
    // role_taken has no target.
    const Case cases[] = {
        {R"({"kind":"member_joined"})", true},
        {R"({"kind":"Member_Joined"})", false},  // wire names match exactly
        {R"({"kind":"exploded"})", false},
        {R"({"kind":"member_removed"})", false},
        {R"({"kind":"member_removed","target_id":""})", false},
        {R"({"kind":"member_removed","target_id":"u2"})", true},
        {R"({"kind":"title_changed","title":""})", true},  // presence, not content
        {R"({"kind":"title_changed"})", false},
        {R"({"kind":"picture_changed","on":"yes"})", false},
        {R"({"kind":"picture_changed","on":false})", true},
        {R"({"kind":"session_scheduled","at":"1700000000"})", false},
        {R"({"kind":"characters_added","characters":[{"id":""}]})", false},
        {R"({"kind":"game","game":{"name":"farkle","event":"banked","points":300}})", false},
        {R"({"kind":"game","game":{"name":"farkle","event":"joined"}})", true},
        {R"({"kind":"game","game":{"name":"chess","event":"joined"}})", false},
        {R"({"kind":"game","game":{"name":"farkle","event":"won"}})", false},
        {R"({"kind":"role_given","role":{"id":"r","name":"  "},"target_id":"u2"})", false},
        {R"({"kind":"role_given","role":{"id":"r","name":" Mod "},"target_id":"u2"})", true},
        {R"({"kind":"role_taken","role":{"id":"r","name":"Mod"}})", false},
        {R"({"kind":"message_deleted"})", true},
    };
    for (const Case& c : cases) {
        // The JSON is streamed into the message so that a failure shows which row it was.
        EXPECT_EQ(ChatEvent::tryFromJson(parse(c.json)).has_value(), c.reads) << c.json;
    }
    // parse gives only objects, so a value of another type is passed in directly.
    EXPECT_FALSE(ChatEvent::tryFromJson(QJsonValue(QStringLiteral("member_joined"))).has_value());
}

TEST_F(ChatEventTest, ReadsFieldsLeniently) {
    // 1700000000.9 is 1700000000900 ms; the 900 ms are dropped, not rounded up.
    auto session = ChatEvent::tryFromJson(parse(R"({"kind":"session_scheduled","at":1700000000.9})"));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->at->toMSecsSinceEpoch(), 1700000000000);

    // Of the three entries, the one with an empty id and the number 7 are skipped. The remaining
    // one loses its blank name, and its "ai" of 1 is not the boolean true.
    auto added = ChatEvent::tryFromJson(
        parse(R"({"kind":"characters_added","characters":[{"id":""},{"id":"c1","name":"   ","ai":1},7]})"));
    ASSERT_TRUE(added);
    ASSERT_EQ(added->characters.size(), 1);
    EXPECT_EQ(added->characters[0].id, QStringLiteral("c1"));
    EXPECT_FALSE(added->characters[0].name.has_value());
    EXPECT_FALSE(added->characters[0].ai);

    auto role = ChatEvent::tryFromJson(
        parse(R"({"kind":"role_given","target_id":"u2","role":{"id":"r","name":" Mod "}})"));
    ASSERT_TRUE(role);
    EXPECT_EQ(role->role->name, QStringLiteral("Mod"));

    // A time far beyond the representable range gives no time rather than overflowing.
    EXPECT_FALSE(ChatEvent::tryFromJson(parse(R"({"kind":"session_cancelled","at":1e300})")).has_value());
}

TEST_F(ChatEventTest, ThreadEventsNeedTheThreadsSwitch) {
    // The same value is read before and after the switch is turned on, so nothing but the switch
    // can explain the different results.
    const QJsonValue json = parse(R"({"kind":"started_from","title":"Tavern"})");
    EXPECT_FALSE(ChatEvent::tryFromJson(json).has_value());
    ThreadsSwitch::on().setValue(true);
    auto e = ChatEvent::tryFromJson(json);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->title, QStringLiteral("Tavern"));
}

TEST_F(ChatEventTest, RoundTripKeepsEveryFieldButTheFractionOfAt) {
    // The event carries fields a role_given event does not need, such as the game and the title,
    // to show that they survive regardless of the kind.
    const QJsonValue json = parse(R"({"kind":"role_given","target_id":"u2","target_name":"Bo",
        "characters":[{"id":"c1","name":"Ann","ai":true},{"id":"c2","name":"  "}],"title":"T","on":true,
        "at":1700000000.5,"via":"menu","game":{"name":"farkle","event":"banked","points":300,"total":900,"card":"x"},
        "role":{"id":"r","name":"Mod","color":"#00FF00"}})");
    auto e = ChatEvent::tryFromJson(json);
    ASSERT_TRUE(e);
    const QJsonObject written = e->toJson();
    EXPECT_EQ(written.value(QStringLiteral("at")).toInteger(), 1700000000);
    // Compared with the event as read, not with the source text: the half second and the blank
    // name are already gone from it.
    EXPECT_EQ(ChatEvent::tryFromJson(written), e);
    // The blank name of a character is dropped when written.
    EXPECT_FALSE(written.value(QStringLiteral("characters"))
                     .toArray()
                     .at(1)
                     .toObject()
                     .contains(QStringLiteral("name")));
    // A role without a colour is written with "color": null.
    ChatEventRole plain{QStringLiteral("r"), QStringLiteral("Mod"), std::nullopt};
    EXPECT_TRUE(plain.toJson().value(QStringLiteral("color")).isNull());
}

}  // namespace
}  // namespace zt
