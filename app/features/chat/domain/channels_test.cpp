/*
 * Checks the channel and thread records against hand-built JSON, then the link a chat keeps to the
 * chat it was started from. Inputs mix good and bad elements so that a test shows both what is
 * kept and what is dropped or defaulted. Writers are checked by reading their output back and
 * comparing whole values. The link tests wrap their data with chatWithLink, since StartedFrom
 * reads from the full chat object. No fixture or shared state is involved.
 */
#include "features/chat/domain/channels.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "features/chat/domain/json_values.h"
#include "features/chat/domain/started_from.h"

namespace zt {
namespace {

TEST(ChannelRecords, ChannelRefs) {
    EXPECT_TRUE(ChannelRef::listFromJson(QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(ChannelRef::listFromJson(QJsonValue()).isEmpty());
    // Two of the four survive: the second has an empty id and the last has no name. "b" comes
    // first in the input but has position 5, so it ends up behind "a" at 0.
    const auto refs = ChannelRef::listFromJson(QJsonArray{
        QJsonObject{{"id", "b"}, {"name", "B"}, {"position", 5}, {"access", "open"}, {"mature", true}},
        QJsonObject{{"id", ""}, {"name", "dropped"}},
        QJsonObject{{"id", "a"}, {"name", "A"}, {"position", "1"}, {"access", "OPEN"}},
        QJsonObject{{"id", "c"}},
    });
    // An ASSERT, because the lines below index into the list and a shorter one would read past its
    // end.
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs[0].id, QStringLiteral("a"));  // position "1" is no number: 0
    EXPECT_EQ(refs[0].access, ChannelAccess::ask);
    EXPECT_EQ(refs[1].position, 5);
    // Compares an optional with a plain value, so a refused read fails the test as well as a
    // differing one.
    EXPECT_EQ(ChannelRef::tryFromJson(refs[1].toJson()), refs[1]);
    EXPECT_FALSE(refs[0].toJson().contains(QStringLiteral("mature")));
}

TEST(ChannelRecords, ChannelInfoAndItsCacheText) {
    // Filled by position: the first false is world, the second mature, {} the absent nameplate and
    // the last false ownBackgrounds. Reordering the struct's fields changes what this means.
    ChannelInfo info{
        QStringLiteral("p1"), QStringLiteral("ooc"), 2, ChannelAccess::open, false, false, {}, false};
    const QJsonObject json = info.toJson();
    EXPECT_TRUE(json.contains(QStringLiteral("world")));
    EXPECT_FALSE(json.contains(QStringLiteral("mature")));
    EXPECT_FALSE(json.contains(QStringLiteral("nameplate")));
    EXPECT_EQ(ChannelInfo::tryFromJson(json), info);
    // Setting and then clearing the nameplate has to lead back to an equal record.
    EXPECT_EQ(info.withNameplate(QStringLiteral("np")).withNameplate(std::nullopt), info);
    EXPECT_TRUE(info.withOwnBackgrounds(true).toJson().value(QStringLiteral("own_backgrounds")).toBool());

    EXPECT_FALSE(channelFieldsToCache(std::nullopt, {}));
    const QList<ChannelRef> refs = {
        ChannelRef{QStringLiteral("c1"), QStringLiteral("One"), 0, ChannelAccess::ask, true}};
    const auto text = channelFieldsToCache(info, refs);
    ASSERT_TRUE(text);
    const auto [back, backRefs] = channelFieldsFromCache(text);
    EXPECT_EQ(back, info);
    EXPECT_EQ(backRefs, refs);
    // Each text is turned away at a different point: no text, empty text, a parse error, and valid
    // JSON that is an array.
    for (const auto& broken :
         {std::optional<QString>(), std::optional<QString>(QString()),
          std::optional<QString>(QStringLiteral("{nope")), std::optional<QString>(QStringLiteral("[1]"))}) {
        const auto [c, r] = channelFieldsFromCache(broken);
        EXPECT_FALSE(c);
        EXPECT_TRUE(r.isEmpty());
    }
}

TEST(ChannelRecords, ListingsSummariesAndThreads) {
    const ChannelListing empty = ChannelListing::fromJson(QJsonObject{{"channels", QJsonArray()}});
    EXPECT_EQ(empty.channelCostCredits, 10);
    EXPECT_EQ(empty.maxChannels, 10);
    // The bare 3 in the list is skipped, leaving one channel, and "many" gives the default maximum
    // while the price beside it is still read.
    const ChannelListing listing = ChannelListing::fromJson(QJsonObject{
        {"channels",
         QJsonArray{QJsonObject{{"id", "c1"}, {"name", "One"}, {"member_count", 4}, {"mine", true}}, 3}},
        {"channel_cost_credits", 25},
        {"max_channels", "many"}});
    ASSERT_EQ(listing.channels.size(), 1);
    EXPECT_EQ(listing.channels[0].people, 4);
    EXPECT_TRUE(listing.channels[0].mine);
    EXPECT_EQ(listing.channelCostCredits, 25);
    EXPECT_EQ(listing.maxChannels, 10);
    EXPECT_EQ(ChannelListing::fromJson(QJsonArray()), ChannelListing{});
    // Positions, counts and the price are read exactly: a fraction or a number past 32 bits is the
    // field's default (as a text is), and a price below 0 too, never a cut or capped number.
    for (const QJsonValue& bad : {QJsonValue(5.9), QJsonValue(4294967306.0), QJsonValue(2147483648.0),
                                  QJsonValue(1e19), QJsonValue(1e308)}) {
        SCOPED_TRACE(bad.toDouble());
        EXPECT_EQ(
            ChannelRef::tryFromJson(QJsonObject{{"id", "b"}, {"name", "B"}, {"position", bad}})->position, 0);
        const ChannelListing odd = ChannelListing::fromJson(QJsonObject{
            {"channels", QJsonArray{QJsonObject{{"id", "c1"}, {"name", "One"}, {"member_count", bad}}}},
            {"channel_cost_credits", bad},
            {"max_channels", bad}});
        EXPECT_EQ(odd.channels[0].people, 0);
        EXPECT_EQ(odd.channelCostCredits, 10);
        EXPECT_EQ(odd.maxChannels, 10);
    }
    EXPECT_EQ(ChannelListing::fromJson(QJsonObject{{"channel_cost_credits", -5}}).channelCostCredits, 10);
    // The largest 32-bit value is still a valid price, so the range check must not be off by one.
    EXPECT_EQ(ChannelListing::fromJson(QJsonObject{{"channel_cost_credits", 2147483647}}).channelCostCredits,
              2147483647);

    const ChannelSummary asked = listing.channels[0].copyWith({.requested = true});
    EXPECT_TRUE(asked.requested);
    EXPECT_EQ(asked.id, QStringLiteral("c1"));

    // Unlike a channel, whose position "1" became 0, a thread with a position sent as text is
    // refused.
    EXPECT_FALSE(ThreadSummary::tryFromJson(QJsonObject{{"position", "3"}}));
    // A blank name and an empty chat id both turn into none, and neither refuses the thread.
    const auto thread =
        ThreadSummary::tryFromJson(QJsonObject{{"position", 3}, {"name", "  "}, {"chat_id", ""}});
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->position, 3);
    EXPECT_FALSE(thread->name);
    EXPECT_FALSE(thread->chatId);

    EXPECT_EQ(ChannelBackgrounds::of({QStringLiteral("a"), QStringLiteral("b")}, 9, 0.5).selected, 1);
    EXPECT_EQ(ChannelBackgrounds::of({}, 9, 0.5).selected, 0);
}

// An undefined value leaves the "participants" key out altogether, which is not the same as
// sending null.
QJsonObject chatWithLink(const QJsonObject& link, const QJsonValue& participants) {
    QJsonObject chat{{"started_from", link}};
    if (!participants.isUndefined()) {
        chat.insert(QStringLiteral("participants"), participants);
    }
    return chat;
}

TEST(StartedFrom, ReadsTheLinkWithActiveMembers) {
    // An empty or mistyped "chat_id" means no link and does not throw, in contrast to the mistyped
    // participants further down.
    EXPECT_FALSE(StartedFrom::fromChatJson(chatWithLink({{"chat_id", ""}}, QJsonValue::Undefined)));
    EXPECT_FALSE(StartedFrom::fromChatJson(chatWithLink({{"chat_id", 5}}, QJsonValue::Undefined)));

    // Only an explicit false in "is_active" removes a person: u2 goes, while u3 with null and
    // those without the key stay, which leaves three.
    const QJsonArray people{
        QJsonObject{{"user_id", "u1"}, {"username", " Ann "}, {"profile_picture", "https://p/1"}},
        QJsonObject{{"user_id", "u2"}, {"is_active", false}},
        QJsonObject{{"user_id", "u3"}, {"is_active", QJsonValue::Null}},
        QJsonObject{{"user_id", "u4"}, {"username", "123e4567-e89b-12d3-a456-426614174000"}},
    };
    const auto link = StartedFrom::fromChatJson(
        chatWithLink({{"chat_id", "p1"}, {"player_id", "u4"}, {"position", 2}, {"name", "   "}}, people));
    ASSERT_TRUE(link);
    ASSERT_EQ(link->members.size(), 3);
    EXPECT_EQ(link->members[0].name, QStringLiteral("Ann"));
    // This is u3, who moved up after u2 was dropped and has no username.
    EXPECT_EQ(link->members[1].name, QStringLiteral("Unknown"));
    EXPECT_EQ(link->position, 2);
    EXPECT_FALSE(link->name);
    // A position is a whole 32-bit number or none, never a cut one.
    for (const QJsonValue& position : {QJsonValue(2.7), QJsonValue(4294967298.0), QJsonValue(1e300)}) {
        EXPECT_FALSE(
            StartedFrom::fromChatJson(chatWithLink({{"chat_id", "p1"}, {"position", position}}, people))
                ->position);
    }

    // Participants of the wrong type, or a person with a mistyped username, fail the read loudly
    // instead of giving a link with members left out.
    EXPECT_THROW(StartedFrom::fromChatJson(chatWithLink({{"chat_id", "p1"}}, QStringLiteral("all"))),
                 JsonTypeError);
    EXPECT_THROW(StartedFrom::fromChatJson(chatWithLink(
                     {{"chat_id", "p1"}}, QJsonArray{QJsonObject{{"user_id", "u1"}, {"username", 4}}})),
                 JsonTypeError);

    // Others: the starting player first, then the rest in stored order.
    const auto others = link->othersFor(QStringLiteral("u1"));
    // u4 is the "player_id" of the link and so comes before u3 although it is stored last; u1, who
    // is asking, is left out.
    EXPECT_EQ(others[0].id, QStringLiteral("u4"));
    EXPECT_EQ(others[1].id, QStringLiteral("u3"));
    const auto forPlayer = link->othersFor(QStringLiteral("u4"));
    // When the starting player asks, there is nobody to move to the front and the stored order
    // begins with u1.
    EXPECT_EQ(forPlayer[0].id, QStringLiteral("u1"));
}

TEST(StartedFrom, CacheTextAndCopies) {
    StartedFrom link{QStringLiteral("p1"),
                     QStringLiteral("Origin"),
                     QStringLiteral("u1"),
                     {ChatMember{QStringLiteral("u1"), QStringLiteral("Ann"), QStringLiteral("https://p/1")},
                      ChatMember{QStringLiteral("u2"), QStringLiteral("Bo"), std::nullopt}},
                     4,
                     QStringLiteral("  spaced  ")};
    // The name keeps its surrounding spaces: the whole-value comparison would fail if the cache
    // path trimmed it.
    EXPECT_EQ(StartedFrom::fromCache(link.toCache()), link);
    // Bad cache text gives none and does not throw, whether a field has the wrong type, the text
    // is no JSON or there is no text.
    EXPECT_FALSE(StartedFrom::fromCache(QStringLiteral("{\"chat_id\":1}")));
    EXPECT_FALSE(StartedFrom::fromCache(QStringLiteral("{\"chat_id\":\"p\",\"members\":3}")));
    EXPECT_FALSE(StartedFrom::fromCache(QStringLiteral("not json")));
    EXPECT_FALSE(StartedFrom::fromCache(std::nullopt));

    // clearName wins over a name given in the same call.
    EXPECT_FALSE(link.copyWith({.name = QStringLiteral("X"), .clearName = true}).name);
    // Fields not named in the changes stay as they were, the name included.
    const StartedFrom moved = link.copyWith({.position = 3});
    EXPECT_EQ(moved.position, 3);
    EXPECT_EQ(moved.name, link.name);
}

}  // namespace
}  // namespace zt
