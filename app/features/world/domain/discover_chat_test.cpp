// The World listing model: the reading table of a listing (defaults, kinds that fail, counts read
// exactly or refused, times as numbers or numeric texts, 0 or less absent, the created time's fallback,
// the owner name), a page failing with one unreadable listing, the session and boost tests at their edges,
// `withRsvp` and the user's own sessions.

#include "features/world/domain/discover_chat.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "features/world/domain/world_values.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Text that does not parse gives an empty object, so a typo in a fixture shows up as a listing
// without an id. Keep the fixtures valid JSON.
QJsonObject json(const QByteArray& text) {
    return QJsonDocument::fromJson(text).object();
}

// Takes the inside of an object, without braces, and puts it after a fixed id: `"title": "T"`
// becomes `{"chat_id": "c1", "title": "T"}`. The id is needed because a listing without one throws
// before any other field is read.
DiscoverChat read(const QByteArray& fields) {
    QByteArray text = "{\"chat_id\": \"c1\"";
    if (!fields.isEmpty()) {
        text += ", " + fields;
    }
    return DiscoverChatModel::fromJson(json(text + "}"));
}

TEST(DiscoverChatReading, OnlyAnIdGivesTheDefaults) {
    const DiscoverChat chat = read({});
    EXPECT_EQ(chat.chatId, u"c1"_s);
    EXPECT_EQ(chat.title, QString());
    EXPECT_FALSE(chat.thumbnail);
    EXPECT_FALSE(chat.mature);
    EXPECT_EQ(chat.maxParticipants, 0);
    // A missing name still passes through sanitizeUsername, which supplies this word.
    EXPECT_EQ(chat.ownerUsername, u"Unknown"_s);
    EXPECT_FALSE(chat.boostExpiresAt);
    EXPECT_EQ(chat.createdAt, QDateTime::fromSecsSinceEpoch(0));
    EXPECT_FALSE(chat.sessionAt);
    EXPECT_EQ(chat.threadCount, 0);
}

TEST(DiscoverChatReading, FieldRules) {
    EXPECT_EQ(read(R"("max_participants": 12)").maxParticipants, 12);
    EXPECT_FALSE(read(R"("thumbnail": "")").thumbnail);
    // Only an empty text counts as no thumbnail; a blank one is kept as it came.
    EXPECT_EQ(read(R"("thumbnail": " ")").thumbnail, u" "_s);
    EXPECT_EQ(read(R"("title": null)").title, QString());
    EXPECT_EQ(read(R"("owner_username": "  ana  ")").ownerUsername, u"ana"_s);
    EXPECT_EQ(read(R"("owner_username": "0f8fad5b-d9cb-469f-a165-70867728950e")").ownerUsername,
              u"Unknown"_s);
    // Listed times: a number (fractions kept) or a numeric text; 0 or less, or unreadable, none.
    EXPECT_EQ(read(R"("boost_expires_at": 99.7)").boostExpiresAt, QDateTime::fromMSecsSinceEpoch(99'700));
    EXPECT_EQ(read(R"("boost_expires_at": "99")").boostExpiresAt, QDateTime::fromSecsSinceEpoch(99));
    EXPECT_FALSE(read(R"("boost_expires_at": "soon")").boostExpiresAt);
    // Both read as valid instants, at or before the epoch, and are then dropped because a listed
    // time must lie after it.
    EXPECT_FALSE(read(R"("session_at": 0)").sessionAt);
    EXPECT_FALSE(read(R"("session_at": -30)").sessionAt);
    // The created time falls back to the epoch itself.
    EXPECT_EQ(read(R"("created_at": "1700000000")").createdAt, QDateTime::fromSecsSinceEpoch(1'700'000'000));
    EXPECT_EQ(read(R"("created_at": 1700000000)").createdAt, QDateTime::fromSecsSinceEpoch(1'700'000'000));
    EXPECT_EQ(read(R"("created_at": "yesterday")").createdAt, QDateTime::fromSecsSinceEpoch(0));
    EXPECT_EQ(read(R"("created_at": null)").createdAt, QDateTime::fromSecsSinceEpoch(0));
}

// Counts are whole numbers from 0 up within 32 bits, read exactly; anything else fails the listing as a
// wrong kind does, rather than wrapping (4294967306 is not 10) or cutting a fraction. Times are read
// within what a date-time holds, a fraction of a second kept.
TEST(DiscoverChatReading, NumbersAreReadExactlyOrFail) {
    // Each row is tried on all five count keys, 55 reads in total. 2147483647 is the largest
    // 32-bit int and the next row is one above it; null behaves like a missing key and gives 0.
    const struct {
        const char* value;
        std::optional<int> count;  // none: the read fails
    } counts[] = {
        {"0", 0},
        {"12", 12},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"4294967306", std::nullopt},
        {"12.9", std::nullopt},
        {"-1", std::nullopt},
        {"-2.5", std::nullopt},
        {"1e19", std::nullopt},
        {"1e308", std::nullopt},
        {"null", 0},
    };
    for (const auto& c : counts) {
        for (const char* key : {"max_participants", "active_participant_count", "message_count",
                                "session_rsvps", "thread_count"}) {
            const QByteArray fields = QByteArray("\"") + key + "\": " + c.value;
            SCOPED_TRACE(fields.constData());
            if (c.count) {
                // The fixture sets one count and leaves the other four at 0, so the largest of the
                // five is the one being tested.
                const DiscoverChat chat = read(fields);
                EXPECT_EQ(std::max({chat.maxParticipants, chat.activeParticipantCount, chat.messageCount,
                                    chat.sessionRsvps, chat.threadCount}),
                          *c.count);
            } else {
                EXPECT_THROW(read(fields), WorldReadError);
            }
        }
    }
    // The range ends at 8,640,000,000,000 seconds: that row is read and one second more is
    // refused. The last two rows fail at different steps: the first text overflows 64 bits while
    // parsing, the second parses but is beyond the range of a date-time.
    const struct {
        const char* value;
        std::optional<qint64> ms;  // none: the epoch itself for "created_at", no time for "session_at"
    } times[] = {
        {"1700000000", 1'700'000'000'000},
        {"1700000000.5", 1'700'000'000'500},  // not 1970
        {"\"1700000000\"", 1'700'000'000'000},
        {"8640000000000", 8'640'000'000'000'000},
        {"8640000000001", std::nullopt},
        {"9.5e18", std::nullopt},
        {"1.5e205", std::nullopt},
        {"1e308", std::nullopt},
        {"\"99999999999999999999\"", std::nullopt},
        {"\"9223372036854775807\"", std::nullopt},
    };
    for (const auto& t : times) {
        SCOPED_TRACE(t.value);
        // The same value is read under both keys because they treat failure differently:
        // "created_at" falls back to the epoch, "session_at" stays empty.
        const DiscoverChat created = read(QByteArray("\"created_at\": ") + t.value);
        EXPECT_EQ(created.createdAt.toMSecsSinceEpoch(), t.ms.value_or(0));
        // The fallback has to be a real date-time at second 0, not a null QDateTime.
        EXPECT_TRUE(created.createdAt.isValid());
        const DiscoverChat session = read(QByteArray("\"session_at\": ") + t.value);
        EXPECT_EQ(session.sessionAt.has_value(), t.ms.has_value());
        if (session.sessionAt) {
            EXPECT_EQ(session.sessionAt->toMSecsSinceEpoch(), *t.ms);
        }
    }
}

TEST(DiscoverChatReading, AWrongKindFailsTheRead) {
    // Between them the fragments reach the text, flag and count readers. The text "12" fails as a
    // count, although a numeric text is accepted for a listed time.
    for (const QByteArray& fields :
         {R"("title": 3)"_ba, R"("mature": "yes")"_ba, R"("max_participants": "12")"_ba,
          R"("is_member": 1)"_ba, R"("tagline": false)"_ba}) {
        EXPECT_THROW(read(fields), WorldReadError) << fields.constData();
    }
    // Built without `read`, which would add the id that has to be missing here.
    EXPECT_THROW(DiscoverChatModel::fromJson(json(R"({"title": "no id"})")), WorldReadError);
}

TEST(DiscoverFeedPageReading, OneListingWithoutAnIdFailsThePage) {
    // Leaving out "next_cursor" gives no cursor and does not affect "has_more"; the two are read
    // independently.
    const DiscoverFeedPage page = DiscoverFeedPage::fromJson(
        json(R"({"items": [{"chat_id": "a"}, {"chat_id": "b"}], "has_more": true})"));
    EXPECT_EQ(page.items.size(), 2);
    EXPECT_TRUE(page.hasMore);
    EXPECT_FALSE(page.nextCursor);
    // The first listing is fine, yet it is not returned: the exception from the second abandons
    // the page.
    EXPECT_THROW(DiscoverFeedPage::fromJson(json(R"({"items": [{"chat_id": "a"}, {"title": "x"}]})")),
                 WorldReadError);
    // An entry that is no object is refused before the listing reader sees it.
    EXPECT_THROW(DiscoverFeedPage::fromJson(json(R"({"items": [7]})")), WorldReadError);
    EXPECT_TRUE(DiscoverFeedPage::fromJson(json(R"({"items": null})")).items.isEmpty());
}

TEST(DiscoverChatTimes, SessionAndBoostEdges) {
    // The session runs from 10,000 to 20,800, three hours; the boost ends at 20,000.
    const DiscoverChat chat = read(R"("session_at": 10000, "boost_expires_at": 20000)");
    const QDateTime start = QDateTime::fromSecsSinceEpoch(10'000);
    EXPECT_TRUE(chat.isSessionAheadAt(start.addSecs(-1)));
    // At the start itself "ahead" turns false and "live" turns true, so the two neither overlap
    // nor leave a gap.
    EXPECT_FALSE(chat.isSessionAheadAt(start));
    EXPECT_TRUE(chat.isSessionLiveAt(start));
    EXPECT_TRUE(chat.isSessionLiveAt(start.addSecs(10'799)));
    EXPECT_FALSE(chat.isSessionLiveAt(start.addSecs(10'800)));
    // Once the three hours are over the session is neither ahead nor live.
    EXPECT_FALSE(chat.isSessionAheadAt(start.addSecs(10'800)));
    EXPECT_TRUE(chat.isBoostedAt(QDateTime::fromSecsSinceEpoch(19'999)));
    // The moment of expiry no longer counts as boosted, because the expiry must be later than the
    // time asked about.
    EXPECT_FALSE(chat.isBoostedAt(QDateTime::fromSecsSinceEpoch(20'000)));
    EXPECT_FALSE(read({}).isSessionLiveAt(start));
}

TEST(DiscoverChatValues, WithRsvpReplacesOnlyTheAnswer) {
    const DiscoverChat chat = read(R"("title": "T", "session_rsvps": 3, "going": false)");
    // Equality is defaulted and compares every field, so this also shows that nothing else
    // changed.
    EXPECT_EQ(chat.withRsvp(false, 3), chat);
    const DiscoverChat going = chat.withRsvp(true, 4);
    EXPECT_TRUE(going.going);
    EXPECT_EQ(going.sessionRsvps, 4);
    // Putting the old answer and count back restores an equal listing, title included.
    EXPECT_EQ(going.withRsvp(false, 3), chat);
}

TEST(MySessionReading, AStartThatDoesNotReadIsNow) {
    // 777 differs from every start in the fixtures, so finding it in the result proves the
    // fallback was used.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(777);
    EXPECT_EQ(MySession::fromJson(json(R"({"chat_id": "c", "session_at": 0})"), now).sessionAt, now);
    // There is no "chat_id" here, and the read still succeeds: unlike a listing, an own session
    // does not require one.
    EXPECT_EQ(MySession::fromJson(json(R"({"session_at": -1})"), now).sessionAt, now);
    const MySession session =
        MySession::fromJson(json(R"({"chat_id": "c", "title": "T", "session_at": 900})"), now);
    EXPECT_EQ(session.sessionAt, QDateTime::fromSecsSinceEpoch(900));
    EXPECT_EQ(session.title, u"T"_s);
    EXPECT_EQ(wireName(DiscoverSort::upcoming), u"upcoming"_s);
}

}  // namespace
}  // namespace zt
