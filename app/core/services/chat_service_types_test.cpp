// The seat offer's reading: a pack's price is a whole count within 32 bits or there is no pack (never
// a made-up price sent back as the expected cost), and the price per seat is worked out in 64 bits.

#include "core/services/chat_service_types.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace zt {
namespace {

std::optional<SeatPack> pack(const char* next) {
    return SeatOffer::fromJson(
               QJsonDocument::fromJson(QByteArray(R"({"max_participants":5,"next":)") + next + "}").object())
        .next;
}

TEST(SeatOfferReading, PricesReadExactlyOrThereIsNoPack) {
    const struct {
        const char* next;
        std::optional<int> credits;  // none: no pack
        int seatCredits;
    } cases[] = {
        {R"({"seats_added":5,"credits":20})", 20, 4},
        {R"({"seats_added":3,"credits":10})", 10, 4},  // rounded up
        {R"({"seats_added":5})", 0, 0},
        {R"({"seats_added":5,"credits":20,"seat_credits":3})", 20, 3},
        {R"({"seats_added":2,"credits":2147483647})", 2147483647, 1073741824},  // no overflow
        {R"({"seats_added":1,"credits":2147483647})", 2147483647, 2147483647},
        {R"({"seats_added":5,"credits":20,"seat_credits":2.5})", 20, 4},  // not a price: worked out
        {R"({"seats_added":2,"credits":1e12})", std::nullopt, 0},
        {R"({"seats_added":2,"credits":2147483648})", std::nullopt, 0},
        {R"({"seats_added":2,"credits":19.5})", std::nullopt, 0},
        {R"({"seats_added":2,"credits":-1})", std::nullopt, 0},
        {R"({"seats_added":2,"credits":"20"})", std::nullopt, 0},
        {R"({"seats_added":2.5,"credits":20})", std::nullopt, 0},
        {R"({"seats_added":4294967306,"credits":20})", std::nullopt, 0},
        {R"({"seats_added":0,"credits":20})", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        const std::optional<SeatPack> p = pack(c.next);
        ASSERT_EQ(p.has_value(), c.credits.has_value());
        if (p) {
            EXPECT_EQ(p->credits, *c.credits);
            EXPECT_EQ(p->seatCredits, c.seatCredits);
        }
    }
    const SeatOffer offer = SeatOffer::fromJson(
        QJsonDocument::fromJson(
            R"({"max_participants":5,"max":1e19,"next":{"seats_added":1,"credits":5},"costs":[5,2.5,-1,1e12,7]})")
            .object());
    EXPECT_EQ(offer.max, 5) << "an unreadable max falls back to the seats held";
    EXPECT_EQ(offer.costs, (QList<int>{5, 7}));
    EXPECT_TRUE(offer.sellsAnyNumber());
    const SeatOffer packsOnly = SeatOffer::fromJson(
        QJsonDocument::fromJson(R"({"max_participants":5,"next":{"seats_added":3,"credits":10}})").object());
    EXPECT_FALSE(packsOnly.sellsAnyNumber()) << "without costs only whole packs are sold";
}

}  // namespace
}  // namespace zt
