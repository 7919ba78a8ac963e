// The slot helpers: the report's defaults and type rules (counts and prices read exactly or refused),
// arithmetic at the 32-bit limits without overflow (a price that does not fit is none), the purchase body,
// and the failure of an answer by status with the server's text taken only where it may be (trimmed, blank
// ignored).

#include "core/purchases/slot_purchase.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <limits>

#include "core/errors/app_exception.h"
#include "features/chat/domain/json_values.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(SlotPurchaseTest, ReportsReadWithTheirDefaults) {
    const SlotInfo plain =
        SlotInfo::fromJson(QJsonObject{{"used"_L1, 2}, {"limit"_L1, 3}, {"max"_L1, QJsonValue()}});
    EXPECT_EQ(plain.used, 2);
    EXPECT_EQ(plain.limit, 3);
    EXPECT_EQ(plain.packSize, 1) << "packs of one slot when the key is missing";
    EXPECT_EQ(plain.max, 0);
    EXPECT_FALSE(plain.packsLeft);
    EXPECT_EQ(SlotInfo::fromJson(QJsonObject{{"packs_left"_L1, 0}}).packsLeft, 0);
    EXPECT_THROW(SlotInfo::fromJson(QJsonObject{{"limit"_L1, u"3"_s}}), JsonTypeError);

    const SlotPurchaseResult bought = SlotPurchaseResult::fromJson(
        QJsonObject{{"limit"_L1, 4}, {"added"_L1, 1}, {"credits_spent"_L1, 50}, {"new_balance"_L1, 450}});
    EXPECT_EQ(bought, (SlotPurchaseResult{4, 1, 50, 450, std::nullopt}));
    EXPECT_EQ(slotPurchaseBody(150, 3), (QJsonObject{{"packs"_L1, 3}, {"expected_cost"_L1, 150}}));
}

// Every field is a whole number from 0 up within 32 bits ("packs_left" may be negative); a fraction, a
// number past the limit or below 0 fails the report as a text does, instead of being cut or capped.
TEST(SlotPurchaseTest, NumbersReadExactlyOrFailTheReport) {
    const struct {
        QJsonValue value;
        std::optional<int> read;  // none: JsonTypeError
    } cases[] = {
        {0, 0},
        {2147483647, 2147483647},
        {2147483648.0, std::nullopt},
        {3.9, std::nullopt},
        {-1, std::nullopt},
        {1e19, std::nullopt},
        {1e308, std::nullopt},
        {u"3"_s, std::nullopt},
        {true, std::nullopt},
    };
    for (const auto& c : cases) {
        for (const char* key : {"used", "limit", "pack_size", "pack_cost_credits", "price_step", "max"}) {
            SCOPED_TRACE(std::string(key) + " " + QJsonDocument(QJsonArray{c.value}).toJson().toStdString());
            const QJsonObject json{{QLatin1String(key), c.value}};
            if (c.read) {
                EXPECT_NO_THROW(SlotInfo::fromJson(json));
            } else {
                EXPECT_THROW(SlotInfo::fromJson(json), JsonTypeError);
            }
        }
        for (const char* key : {"limit", "added", "credits_spent", "new_balance"}) {
            const QJsonObject json{{QLatin1String(key), c.value}};
            if (c.read) {
                EXPECT_NO_THROW(SlotPurchaseResult::fromJson(json)) << key;
            } else {
                EXPECT_THROW(SlotPurchaseResult::fromJson(json), JsonTypeError) << key;
            }
        }
    }
    EXPECT_EQ(SlotInfo::fromJson({{"packs_left"_L1, -3}}).packsLeft, -3);
    EXPECT_THROW(SlotInfo::fromJson({{"packs_left"_L1, 2147483648.0}}), JsonTypeError);
}

// At the limits the arithmetic is done in 64 bits: no overflow, and a price that does not fit 32 bits
// is none, so that no purchase is asked for at a wrapped price.
TEST(SlotPurchaseTest, ArithmeticAtTheLimits) {
    constexpr int kMax = std::numeric_limits<int>::max();
    const SlotInfo dear = SlotInfo::fromJson({{"limit"_L1, 0},
                                              {"max"_L1, kMax},
                                              {"pack_size"_L1, kMax},
                                              {"pack_cost_credits"_L1, kMax},
                                              {"price_step"_L1, kMax}});
    EXPECT_EQ(dear.packsLeftCount(), 1);
    EXPECT_EQ(dear.costOf(1), kMax);
    EXPECT_EQ(dear.costOf(2), std::nullopt);
    EXPECT_EQ(dear.costOf(kMax), std::nullopt);
    const SlotInfo stepped = SlotInfo::fromJson({{"pack_cost_credits"_L1, 1}, {"price_step"_L1, kMax}});
    EXPECT_EQ(stepped.costOf(65536), std::nullopt);
    EXPECT_EQ(SlotInfo::fromJson({{"pack_cost_credits"_L1, 1000}}).costOf(2147483), 2147483000);
    EXPECT_EQ(SlotInfo::fromJson({{"pack_cost_credits"_L1, 1000}}).costOf(2147484), std::nullopt);

    // Counting the packs a purchase bought does not overflow either, and a next price past 32 bits
    // offers nothing more until the report is asked again.
    const SlotInfo wide = SlotInfo::fromJson({{"limit"_L1, 0},
                                              {"max"_L1, kMax},
                                              {"pack_size"_L1, 2},
                                              {"pack_cost_credits"_L1, kMax},
                                              {"price_step"_L1, 1},
                                              {"packs_left"_L1, 5}});
    const SlotInfo after = wide.afterPurchase({kMax, kMax, 0, 0, std::nullopt});
    EXPECT_EQ(after.limit, kMax);
    EXPECT_TRUE(after.isAtMax());
    const SlotInfo unpriced = wide.afterPurchase({4, 2, 0, 0, std::nullopt});
    EXPECT_EQ(unpriced.packsLeftCount(), 0);
    EXPECT_TRUE(unpriced.isAtMax());
}

TEST(SlotPurchaseTest, WhatPacksAddAndCost) {
    auto report = [](QJsonObject json) { return SlotInfo::fromJson(json); };
    const struct {
        const char* what;
        SlotInfo info;
        bool atMax;
        int packsLeft;
        int addedBy5;
    } cases[] = {
        {"limit and max 0", report({}), true, 0, 0},
        {"packs_left 0 below max", report({{"limit"_L1, 2}, {"max"_L1, 9}, {"packs_left"_L1, 0}}), true, 0,
         0},
        {"negative packs_left", report({{"limit"_L1, 2}, {"max"_L1, 9}, {"packs_left"_L1, -3}}), true, 0, 0},
        {"no pack_size", report({{"limit"_L1, 2}, {"max"_L1, 9}}), false, 7, 5},
        {"capped at max", report({{"limit"_L1, 8}, {"max"_L1, 13}, {"pack_size"_L1, 2}}), false, 3, 5},
        {"at max", report({{"limit"_L1, 13}, {"max"_L1, 13}, {"packs_left"_L1, 4}}), true, 4, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.info.isAtMax(), c.atMax) << c.what;
        EXPECT_EQ(c.info.packsLeftCount(), c.packsLeft) << c.what;
        EXPECT_EQ(c.info.addedBy(5), c.addedBy5) << c.what;
        EXPECT_EQ(c.info.addedBy(0), 0) << c.what;
    }

    const SlotInfo stepped = report({{"pack_cost_credits"_L1, 50}, {"price_step"_L1, 10}});
    EXPECT_EQ(stepped.costOf(1), 50);
    EXPECT_EQ(stepped.costOf(3), 180);
    EXPECT_EQ(stepped.costOf(0), 0);
    EXPECT_EQ(stepped.copyWith(4).used, 4);
    EXPECT_EQ(stepped.copyWith(4).packCost, 50);
}

TEST(SlotPurchaseTest, TheReportAfterAPurchase) {
    // Pack size 5 and 3 added (capped at max): one pack bought.
    const SlotInfo capped = SlotInfo::fromJson({{"used"_L1, 17},
                                                {"limit"_L1, 17},
                                                {"pack_size"_L1, 5},
                                                {"pack_cost_credits"_L1, 40},
                                                {"price_step"_L1, 5},
                                                {"max"_L1, 20},
                                                {"packs_left"_L1, 3}});
    const SlotInfo afterCapped = capped.afterPurchase({20, 3, 40, 460, std::nullopt});
    EXPECT_EQ(afterCapped.limit, 20);
    EXPECT_EQ(afterCapped.used, 17);
    EXPECT_EQ(afterCapped.packCost, 45) << "the next pack's stepped price";
    EXPECT_EQ(afterCapped.priceStep, 5);
    EXPECT_EQ(afterCapped.packsLeft, 2);

    // The stepped packs used up below max: further packs cost the last price paid, without a step.
    const SlotInfo lastStepped = SlotInfo::fromJson({{"limit"_L1, 4},
                                                     {"pack_size"_L1, 2},
                                                     {"pack_cost_credits"_L1, 50},
                                                     {"price_step"_L1, 10},
                                                     {"max"_L1, 20},
                                                     {"packs_left"_L1, 2}});
    const SlotInfo flat = lastStepped.afterPurchase({8, 4, 110, 390, std::nullopt});
    EXPECT_EQ(flat.limit, 8);
    EXPECT_EQ(flat.packCost, 60);
    EXPECT_EQ(flat.priceStep, 0);
    EXPECT_FALSE(flat.packsLeft);
    EXPECT_EQ(flat.packsLeftCount(), 6) << "now from max and limit";

    // Without packs_left the count stays absent.
    const SlotInfo open = SlotInfo::fromJson({{"limit"_L1, 3}, {"pack_cost_credits"_L1, 50}, {"max"_L1, 10}});
    const SlotInfo afterOpen = open.afterPurchase({4, 1, 50, 450, std::nullopt});
    EXPECT_EQ(afterOpen.limit, 4);
    EXPECT_FALSE(afterOpen.packsLeft);
}

TEST(SlotPurchaseTest, FailedAnswersByStatus) {
    const struct {
        int status;
        QString body;
        SlotErrorKind kind;
        QString message;
    } cases[] = {
        {402, u"{\"error\":\"   \"}"_s, SlotErrorKind::insufficientCredits, u"Not enough credits."_s},
        {402, u"{\"error\":\"  Top up first \"}"_s, SlotErrorKind::insufficientCredits, u"Top up first"_s},
        {402, u"<html>"_s, SlotErrorKind::insufficientCredits, u"Not enough credits."_s},
        {403, u"{\"error\":7}"_s, SlotErrorKind::notOwner, u"You can't change this."_s},
        {404, u"{\"error\":\"gone\"}"_s, SlotErrorKind::notFound, u"Not found."_s},
        {409, QString(), SlotErrorKind::conflict, u"This limit changed — try again."_s},
        {429, u"{\"error\":\"slow\"}"_s, SlotErrorKind::rateLimited,
         u"You are acting too fast — please slow down."_s},
        {401, QString(), SlotErrorKind::generic, u"Failed to add a chat slot (401)"_s},
    };
    for (const auto& c : cases) {
        const SlotException e = slotExceptionFor(HttpResponse{c.status, c.body, {}}, u"add a chat slot"_s);
        EXPECT_EQ(e.kind(), c.kind) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(e.message(), c.message) << c.status << " " << c.body.toStdString();
    }
    const SlotException local = slotTransportException(
        std::make_exception_ptr(std::runtime_error("disk full")), u"load chat slots"_s);
    EXPECT_EQ(local.kind(), SlotErrorKind::generic);
    EXPECT_EQ(local.message(), u"Failed to load chat slots"_s);
    EXPECT_EQ(
        slotTransportException(std::make_exception_ptr(NetworkException(u"Connection refused"_s)), u"x"_s)
            .kind(),
        SlotErrorKind::offline);
}

}  // namespace
}  // namespace zt
