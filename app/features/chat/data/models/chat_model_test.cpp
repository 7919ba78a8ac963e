/*
 * Pins down how chat JSON is read and written: which keys fail the whole read, which fall back to
 * a default, how times and settings are interpreted, and what toJson leaves out. Many tests take
 * the object from minimal() and change one key through with() or withSettings(), so a failure
 * points at that key. The direct conversation comes from a file through fixture() instead. Further
 * tests cover the questions a Chat answers about itself, its channel links, and the reading and
 * writing of ChatRole.
 */
#include "features/chat/data/models/chat_model.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "features/chat/domain/feature_switches.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// A file that cannot be opened is reported by name and yields an empty object, on which
// ChatModel::fromJson then throws because chat_id is missing.
QJsonObject fixture(const char* name) {
    QFile f(zt::testing::testDataDir() + QStringLiteral("/data/models/testdata/") + QString::fromUtf8(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Holds just the four keys that fromJson insists on. Adding another key here would take its
// default out of the test that follows.
QJsonObject minimal() {
    return QJsonObject{
        {"chat_id", "c1"}, {"title", "Tavern"}, {"created_at", 1700000000}, {"updated_at", 1700000100}};
}

// Inserting replaces an existing key, so this can also spoil a required one, for example by
// setting created_at to null.
QJsonObject with(const char* key, const QJsonValue& value) {
    QJsonObject o = minimal();
    o.insert(QString::fromUtf8(key), value);
    return o;
}

QJsonObject withSettings(const QJsonObject& settings) {
    return with("settings", settings);
}

TEST(ChatModel, MinimalChatGetsTheDefaults) {
    const ChatModel c = ChatModel::fromJson(minimal());
    EXPECT_EQ(c.createdBy, QString());
    // There is no participants list to take a name from, so the fallback name appears.
    EXPECT_EQ(c.ownerName, QStringLiteral("Unknown"));
    EXPECT_TRUE(c.isPublic);
    EXPECT_FALSE(c.discoverable);
    EXPECT_EQ(c.maxParticipants, 5);
    EXPECT_TRUE(c.narratorForEveryone);
    EXPECT_EQ(c.backgroundOpacity, 1.0);
    EXPECT_EQ(c.kind, ChatKind::group);
    EXPECT_TRUE(c.channels.isEmpty());
    EXPECT_FALSE(c.channel || c.startedFrom || c.direct || c.lastMessage || c.lastMessageAt || c.thumbnail);
    EXPECT_EQ(c.createdAt.toMSecsSinceEpoch(), 1700000000000);
}

TEST(ChatModel, StrictKeysFailTheRead) {
    // Number text is not treated alike everywhere: message_count "3" fails, although created_at
    // accepts decimal text. The last entry uses a lenient key, but 1e300 is a number beyond the
    // representable range, and that throws instead of reading as no time.
    const std::pair<const char*, QJsonValue> bad[] = {
        {"chat_id", 3},
        {"title", QJsonValue::Null},
        {"created_at", QJsonValue::Null},
        {"created_at", 1700000000.5},
        {"updated_at", QStringLiteral("yesterday")},
        {"created_at", qint64(9000000000000000000)},  // beyond the representable range, no overflow
        {"description", 5},
        {"created_by", QJsonArray()},
        {"message_count", QStringLiteral("3")},
        {"thumbnail", true},
        {"background_images", QJsonArray{QStringLiteral("a"), 2}},
        {"background_images", QStringLiteral("a")},
        {"selected_background_index", 1.5},
        {"messages_updated_at", QStringLiteral("x")},
        {"boost_count", QStringLiteral("2")},
        {"settings", QStringLiteral("public")},
        {"last_message_at", 1e300},
    };
    for (const auto& [key, value] : bad) {
        EXPECT_THROW(ChatModel::fromJson(with(key, value)), JsonTypeError) << key;
    }
    // The keys inside settings are as strict as those outside: a number given as text, such as "8"
    // seats, fails the whole chat instead of falling back to 5.
    const QJsonObject badSettings[] = {
        {{"is_public", "yes"}},
        {{"background_opacity", "0.5"}},
        {{"max_participants", "8"}},
        {{"tagline", 1}},
    };
    for (const QJsonObject& s : badSettings) {
        EXPECT_THROW(ChatModel::fromJson(withSettings(s)), JsonTypeError);
    }
    // A removed key takes another path than the null title in the table above, and both must fail.
    QJsonObject noTitle = minimal();
    noTitle.remove(QStringLiteral("title"));
    EXPECT_THROW(ChatModel::fromJson(noTitle), JsonTypeError);
}

TEST(ChatModel, LenientKeysNeverFailTheRead) {
    // These values have the wrong type, not an extreme size. Each is read as if the key were not
    // there, so the text "true" does not mark a chat as unread.
    const std::pair<const char*, QJsonValue> lenient[] = {
        {"last_message_at", QStringLiteral("soon")},
        {"boost_expires_at", true},
        {"kind", 3},
        {"unread", QStringLiteral("true")},
        {"channel", QStringLiteral("x")},
        {"channels", 7},
        {"started_from", 1},
        {"session_at", QJsonArray()},
    };
    for (const auto& [key, value] : lenient) {
        EXPECT_NO_THROW(ChatModel::fromJson(with(key, value))) << key;
    }
    // Zero and negative numbers lie below the one-second limit and therefore mean no time, not
    // 1970 or earlier.
    EXPECT_FALSE(ChatModel::fromJson(with("last_message_at", 0)).lastMessageAt);
    EXPECT_FALSE(ChatModel::fromJson(with("last_message_at", -5)).lastMessageAt);
    // Under a second after 1970 is no time either: written back in whole seconds it would read as none.
    EXPECT_FALSE(ChatModel::fromJson(with("last_message_at", 0.001)).lastMessageAt);
    // A fraction of a second is kept to the millisecond.
    EXPECT_EQ(ChatModel::fromJson(with("last_message_at", 1700000000.9)).lastMessageAt->toMSecsSinceEpoch(),
              1700000000900);
    // A strict time may also arrive as decimal text and must give the same instant as the number.
    EXPECT_EQ(ChatModel::fromJson(with("created_at", QStringLiteral("1700000000"))).createdAt,
              ChatModel::fromJson(minimal()).createdAt);
    EXPECT_FALSE(ChatModel::fromJson(with("thumbnail", QString())).thumbnail);
}

TEST(ChatModel, PinnedAtIsMillisecondsAndEverythingElseSeconds) {
    // The same number goes under both keys. As milliseconds it falls in 2023; as seconds it is
    // more than fifty thousand years away.
    const qint64 n = 1700000000000;
    QJsonObject o = minimal();
    o.insert(QStringLiteral("pinned_at"), n);
    o.insert(QStringLiteral("muted_until"), n);
    const ChatModel c = ChatModel::fromJson(o);
    EXPECT_EQ(c.pinnedAt->date().year(), 2023);
    EXPECT_GT(c.mutedUntil->date().year(), 50000);

    // The direct object's times are a fall-back only.
    QJsonObject fallback = minimal();
    // The kind is not set here, so the chat is a group chat: the fallback depends on the presence
    // of the direct object, not on the kind.
    fallback.insert(QStringLiteral("direct"), QJsonObject{{"muted_until", 1800000000}});
    EXPECT_EQ(ChatModel::fromJson(fallback).mutedUntil->toMSecsSinceEpoch(), 1800000000000);
    // With both present the outer time wins, 1900000000 over the nested 1800000000.
    fallback.insert(QStringLiteral("muted_until"), 1900000000);
    EXPECT_EQ(ChatModel::fromJson(fallback).mutedUntil->toMSecsSinceEpoch(), 1900000000000);
}

TEST(ChatModel, Settings) {
    // Zero seats is treated as not set and gives the default of 5, not a chat with no room or a
    // single seat.
    EXPECT_EQ(ChatModel::fromJson(withSettings({{"max_participants", 0}})).maxParticipants, 5);
    EXPECT_EQ(ChatModel::fromJson(withSettings({{"max_participants", 12}})).maxParticipants, 12);
    // The largest 32-bit value must still pass unchanged; the loop below begins to fail just one
    // above it, at 2147483648.
    EXPECT_EQ(ChatModel::fromJson(withSettings({{"max_participants", 2147483647}})).maxParticipants,
              std::numeric_limits<int>::max());
    // Not cut, not capped: a fraction or a number past 32 bits fails the chat as a text does.
    for (const QJsonValue& seats : {QJsonValue(12.7), QJsonValue(2147483648.0), QJsonValue(1e300)}) {
        EXPECT_THROW(ChatModel::fromJson(withSettings({{"max_participants", seats}})), JsonTypeError);
        // The same numbers are tried on two more integer keys outside settings, since the limit
        // applies to them as well.
        EXPECT_THROW(ChatModel::fromJson(with("boost_count", seats)), JsonTypeError);
        EXPECT_THROW(ChatModel::fromJson(with("selected_background_index", seats)), JsonTypeError);
    }
    EXPECT_TRUE(
        ChatModel::fromJson(withSettings({{"narrator_for_everyone", QJsonValue::Null}})).narratorForEveryone);
    // Only a JSON false closes narration. A text that a person would read as no is still not a
    // false.
    EXPECT_TRUE(ChatModel::fromJson(withSettings({{"narrator_for_everyone", "no"}})).narratorForEveryone);
    EXPECT_FALSE(ChatModel::fromJson(withSettings({{"narrator_for_everyone", false}})).narratorForEveryone);
    const ChatModel full = ChatModel::fromJson(withSettings({{"allow_ai_characters", true},
                                                             {"background_opacity", 0.4},
                                                             {"is_public", false},
                                                             {"language", "de"},
                                                             {"nameplate", "np.gold"}}));
    EXPECT_TRUE(full.allowAiCharacters);
    EXPECT_EQ(full.backgroundOpacity, 0.4);
    EXPECT_FALSE(full.isPublic);
    EXPECT_EQ(full.language, QStringLiteral("de"));
    EXPECT_EQ(full.nameplate, QStringLiteral("np.gold"));
}

TEST(ChatModel, OwnerName) {
    QJsonObject o = minimal();
    o.insert(QStringLiteral("created_by"), QStringLiteral("u2"));
    o.insert(QStringLiteral("participants"),
             QJsonArray{QJsonObject{{"user_id", "u1"}, {"username", "Ann"}},
                        QJsonObject{{"user_id", "u2"}, {"username", " Bo "}}});
    // The owner is second in the list, so taking the first entry would give "Ann". The spaces
    // around " Bo " are gone as well.
    EXPECT_EQ(ChatModel::fromJson(o).ownerName, QStringLiteral("Bo"));
    o.insert(QStringLiteral("created_by"), QStringLiteral("u9"));
    EXPECT_EQ(ChatModel::fromJson(o).ownerName, QStringLiteral("Ann"));  // no match: the first entry
    o.insert(QStringLiteral("participants"), QJsonArray{QJsonObject{{"user_id", "u1"}, {"username", 7}}});
    // No participant matches u9, so the first entry is used, and its numeric name gives the
    // fallback instead of failing the read.
    EXPECT_EQ(ChatModel::fromJson(o).ownerName, QStringLiteral("Unknown"));
    o.insert(QStringLiteral("participants"), QJsonArray{QStringLiteral("x")});
    // An entry that is not an object ends the search at once, again without a throw.
    EXPECT_EQ(ChatModel::fromJson(o).ownerName, QStringLiteral("Unknown"));
}

TEST(ChatModel, DirectFacts) {
    const ChatModel c = ChatModel::fromJson(fixture("chat_direct.json"));
    ASSERT_EQ(c.kind, ChatKind::direct);
    ASSERT_TRUE(c.direct);
    ASSERT_EQ(c.direct->members.size(), 2);
    EXPECT_EQ(c.direct->members[0].name, QStringLiteral("Unknown"));
    EXPECT_FALSE(c.direct->members[0].picture);
    EXPECT_EQ(c.direct->members[1].name, QStringLiteral("Unknown"));
    EXPECT_TRUE(c.direct->unread);
    EXPECT_FALSE(c.direct->canMessage);
    EXPECT_FALSE(c.direct->hidden);
    ASSERT_TRUE(c.direct->lastMessage);
    EXPECT_EQ(c.direct->lastMessage->createdAt.toMSecsSinceEpoch(), 1700000400700);  // a fraction kept
    EXPECT_FALSE(c.direct->lastMessage->deleted);
    EXPECT_EQ(c.mutedUntil->toMSecsSinceEpoch(), 1800000000000);
    EXPECT_EQ(c.pinnedAt->toMSecsSinceEpoch(), 1700000000000);
    // Asked for one member, otherFor returns the other one, so u1 gets u2.
    EXPECT_EQ(c.direct->otherFor(QStringLiteral("u1"))->id, QStringLiteral("u2"));

    // Only the participants are replaced at first, so the chat stays a direct one and its members
    // are read strictly: a single numeric picture fails the whole chat.
    QJsonObject bad = fixture("chat_direct.json");
    bad.insert(QStringLiteral("participants"),
               QJsonArray{QJsonObject{{"user_id", "u1"}, {"profile_picture", 3}}});
    EXPECT_THROW(ChatModel::fromJson(bad), JsonTypeError);
    bad.insert(QStringLiteral("participants"), QStringLiteral("everyone"));
    EXPECT_THROW(ChatModel::fromJson(bad), JsonTypeError);
    // The same participants do not matter for a group chat without a started-from link.
    bad.insert(QStringLiteral("kind"), QStringLiteral("group"));
    EXPECT_NO_THROW(ChatModel::fromJson(bad));
}

TEST(ChatModel, CopiesAndQuestions) {
    Chat c = ChatModel::fromJson(minimal());
    c.backgroundImages = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    c.selectedBackgroundIndex = 7;
    // An index past the end falls back to the last image: 7 with three images gives the third.
    EXPECT_EQ(c.currentBackgroundImage(), QStringLiteral("c"));
    c.selectedBackgroundIndex = -1;
    // A negative index is not clamped in the same way; it means that no image is chosen.
    EXPECT_EQ(c.currentBackgroundImage(), std::nullopt);

    c.nameplate = QStringLiteral("np.old");
    c.description = QStringLiteral("old");
    // When one call both sets and clears the nameplate, clearing wins.
    EXPECT_FALSE(c.copyWith({.nameplate = QStringLiteral("np.new"), .clearNameplate = true}).nameplate);
    // An empty optional means leave the field alone, which is why removing a value needs a
    // separate clear flag.
    EXPECT_EQ(c.copyWith({.description = std::nullopt}).description, QStringLiteral("old"));

    c.narratorForEveryone = false;
    // The minimal chat has no creator, so the empty user id equals the empty createdBy here. That
    // match must not let an unknown user narrate.
    EXPECT_FALSE(c.mayNarrate(QString()));
    EXPECT_FALSE(c.mayNarrate(QStringLiteral("u1")));
    c.createdBy = QStringLiteral("u1");
    EXPECT_TRUE(c.mayNarrate(QStringLiteral("u1")));
    c.kind = ChatKind::direct;
    c.narratorForEveryone = true;
    // Being the creator and having narration open to everyone are both true at this point, yet a
    // direct chat still refuses.
    EXPECT_FALSE(c.mayNarrate(QStringLiteral("u1")));

    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);
    c.sessionAt = start;
    // A session stays listed for three hours after its start: 10799 seconds is one second short of
    // that, and at exactly 10800 it is gone.
    EXPECT_EQ(c.listedSessionAt(start.addSecs(10799)), start);
    EXPECT_EQ(c.listedSessionAt(start.addSecs(10800)), std::nullopt);
    c.boostExpiresAt = start;
    EXPECT_TRUE(c.isBoostedAt(start.addSecs(-1)));
    // The expiry instant itself no longer counts as boosted, so the end of a boost is exclusive.
    EXPECT_FALSE(c.isBoostedAt(start));
}

TEST(ChatModel, ToJsonIsNotTheInverseOfFromJson) {
    QJsonObject o = minimal();
    o.insert(QStringLiteral("created_by"), QStringLiteral("u1"));
    o.insert(QStringLiteral("participants"), QJsonArray{QJsonObject{{"user_id", "u1"}, {"username", "Ann"}}});
    o.insert(QStringLiteral("settings"), QJsonObject{{"is_public", false}, {"max_participants", 9}});
    o.insert(QStringLiteral("created_at"), 1700000000);
    ChatModel c = ChatModel::fromJson(o);
    c.lastMessage = QStringLiteral("hello");
    // The extra 750 milliseconds must be missing from the output, as created_at is written in
    // whole seconds.
    c.createdAt = c.createdAt.addMSecs(750);
    const QJsonObject written = c.toJson();
    EXPECT_EQ(written.value(QStringLiteral("created_at")).toInteger(), 1700000000);
    EXPECT_FALSE(written.contains(QStringLiteral("settings")));
    EXPECT_FALSE(written.contains(QStringLiteral("messages_updated_at")));
    // isNull is false for a key that is not there, so this also proves that description is written
    // as an explicit null.
    EXPECT_TRUE(written.value(QStringLiteral("description")).isNull());

    // Reading the written form shows what is lost. The owner "Ann" becomes "Unknown" because
    // participants are not written, the text "hello" does not return, and without settings the
    // private chat with 9 seats comes back public with 5.
    const ChatModel back = ChatModel::fromJson(written);
    EXPECT_EQ(back.ownerName, QStringLiteral("Unknown"));
    EXPECT_FALSE(back.lastMessage);
    EXPECT_TRUE(back.isPublic);
    EXPECT_EQ(back.maxParticipants, 5);
}

TEST(ChatModel, ChannelAndThreadLinks) {
    ThreadsSwitch::on().setValue(true);
    QJsonObject o = minimal();
    o.insert(QStringLiteral("channel"),
             QJsonObject{{"parent_id", "p1"}, {"name", "ooc"}, {"access", "open"}});
    o.insert(QStringLiteral("channels"),
             QJsonArray{QJsonObject{{"id", "b"}, {"name", "B"}, {"position", 2}},
                        QJsonObject{{"id", ""}, {"name", "x"}},
                        QJsonObject{{"id", "a"}, {"name", "A"}, {"position", 1}}});
    o.insert(QStringLiteral("started_from"),
             QJsonObject{{"chat_id", "p0"}, {"title", "Origin"}, {"position", 3}});
    const ChatModel c = ChatModel::fromJson(o);
    EXPECT_EQ(c.channel->access, ChannelAccess::open);
    // Three channels go in and two come out, because the one with an empty id is dropped.
    ASSERT_EQ(c.channels.size(), 2);
    // The list is ordered by position and not by arrival: a has position 1 and comes first,
    // although it was sent last.
    EXPECT_EQ(c.channels[0].id, QStringLiteral("a"));
    EXPECT_EQ(c.startedFrom->position, 3);
    ThreadsSwitch::on().setValue(false);
}

TEST(ChatRole, ReadsAndWrites) {
    // The id may arrive as a number and is kept as text, the name is trimmed, and the 3 among the
    // permissions is dropped because it is not text.
    const ChatRole role = ChatRole::fromJson(QJsonObject{
        {"role_id", 12}, {"name", "  Mod  "}, {"color", "#00FF00"}, {"permissions", QJsonArray{"kick", 3}}});
    EXPECT_EQ(role.id, QStringLiteral("12"));
    EXPECT_EQ(role.name, QStringLiteral("Mod"));
    // The text holds red, green and blue only; the reader adds FF in the top byte, which makes the
    // colour opaque.
    EXPECT_EQ(role.color, 0xFF00FF00u);
    EXPECT_EQ(role.perms, QSet<QString>({QStringLiteral("kick")}));
    EXPECT_EQ(role.memberCount, 0);
    // The tolerance shown for the id does not extend to the name or the member count, where a
    // wrong type throws.
    EXPECT_THROW(ChatRole::fromJson(QJsonObject{{"name", 1}}), JsonTypeError);
    EXPECT_THROW(ChatRole::fromJson(QJsonObject{{"member_count", "2"}}), JsonTypeError);

    ChatRole writer = role;
    writer.perms = {QStringLiteral("pin"), QStringLiteral("kick")};
    const QJsonObject json = writer.toJson();
    EXPECT_EQ(json.value(QStringLiteral("color")).toString(), QStringLiteral("#00FF00"));
    // A QSet has no fixed order, so the output is expected sorted, "kick" before "pin", whatever
    // the order of insertion. The key is "perms" on writing, while the object read above used
    // "permissions".
    EXPECT_EQ(json.value(QStringLiteral("perms")).toArray(), (QJsonArray{"kick", "pin"}));
    EXPECT_FALSE(json.contains(QStringLiteral("id")));
    writer.color.reset();
    // A role without a colour writes the key as null instead of leaving it out.
    EXPECT_TRUE(writer.toJson().value(QStringLiteral("color")).isNull());
}

}  // namespace
}  // namespace zt
