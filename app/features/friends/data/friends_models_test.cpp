// The friends' wire rows: their times are whole epoch seconds from 1970 up to the last instant a
// date-time holds, read exactly; a fraction, a negative, a number beyond that or another type fails the
// row as a wrong type does (the list is then refused), never a cut or clamped time.

#include "features/friends/data/friends_models.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "features/chat/domain/json_values.h"
#include "features/friends/data/family_links.h"

namespace zt {
namespace {

QJsonObject row(const char* time, const char* key) {
    return QJsonDocument::fromJson(QByteArray(R"({"user_id":"u","username":"ann","direction":"incoming",
        "request_id":"r","from_user_id":"f","from_character_id":"c","to_character_id":"d",")") +
                                   key + "\":" + time + "}")
        .object();
}

TEST(FriendsWire, TimesAreWholeSecondsWithinRange) {
    const struct {
        const char* time;
        std::optional<qint64> seconds;  // none: the row fails
    } cases[] = {
        {"0", 0},
        {"1766000000", 1'766'000'000},
        {"8640000000000", 8'640'000'000'000},
        {"8640000000001", std::nullopt},
        {"1766000000.5", std::nullopt},
        {"-1", std::nullopt},
        {"-1766000000", std::nullopt},
        {"1e19", std::nullopt},
        {"1e300", std::nullopt},
        {"9223372036854775807", std::nullopt},
        {"\"1766000000\"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        if (c.seconds) {
            EXPECT_EQ(Friend::fromJson(row(c.time, "since"), QLatin1String("since")).since, *c.seconds);
            EXPECT_EQ(FriendRequest::fromJson(row(c.time, "created_at")).createdAt, *c.seconds);
        } else {
            EXPECT_THROW(Friend::fromJson(row(c.time, "since"), QLatin1String("since")), JsonTypeError);
            EXPECT_THROW(FriendRequest::fromJson(row(c.time, "created_at")), JsonTypeError);
        }
    }
}

// A family request's time is whole seconds a date-time holds (negative ones included); beyond that the
// request fails to read instead of taking the nearest representable time.
TEST(FriendsWire, FamilyRequestTimesAreRefusedNotClamped) {
    EXPECT_EQ(FamilyRequest::fromJson(row("1766000000", "created_at")).createdAt,
              QDateTime::fromSecsSinceEpoch(1'766'000'000));
    EXPECT_EQ(FamilyRequest::fromJson(row("-60", "created_at")).createdAt,
              QDateTime::fromSecsSinceEpoch(-60));
    EXPECT_EQ(FamilyRequest::fromJson(row("null", "created_at")).createdAt, QDateTime::fromSecsSinceEpoch(0));
    for (const char* bad : {"8640000000001", "-8640000000001", "9223372036854775807", "1e19", "1.5"}) {
        EXPECT_THROW(FamilyRequest::fromJson(row(bad, "created_at")), JsonTypeError) << bad;
    }
}

}  // namespace
}  // namespace zt
