// The slot helpers: the report's defaults and type rules, the purchase body, and the failure of an
// answer by status with the server's text taken only where it may be (trimmed, blank ignored).

#include "core/purchases/slot_purchase.h"

#include <gtest/gtest.h>

#include "core/errors/app_exception.h"
#include "features/chat/domain/json_values.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(SlotPurchaseTest, ReportsReadWithTheirDefaults) {
    const SlotInfo plain =
        SlotInfo::fromJson(QJsonObject{{"used"_L1, 2}, {"limit"_L1, 3.9}, {"max"_L1, QJsonValue()}});
    EXPECT_EQ(plain.used, 2);
    EXPECT_EQ(plain.limit, 3) << "a real number is cut to a whole one";
    EXPECT_EQ(plain.packSize, 1) << "packs of one slot when the key is missing";
    EXPECT_EQ(plain.max, 0);
    EXPECT_FALSE(plain.packsLeft);
    EXPECT_EQ(SlotInfo::fromJson(QJsonObject{{"packs_left"_L1, 0}}).packsLeft, 0);
    EXPECT_THROW(SlotInfo::fromJson(QJsonObject{{"limit"_L1, u"3"_s}}), JsonTypeError);

    const SlotPurchaseResult bought = SlotPurchaseResult::fromJson(
        QJsonObject{{"limit"_L1, 4}, {"added"_L1, 1}, {"credits_spent"_L1, 50}, {"new_balance"_L1, 450}});
    EXPECT_EQ(bought, (SlotPurchaseResult{4, 1, 50, 450}));
    EXPECT_EQ(slotPurchaseBody(150, 3), (QJsonObject{{"packs"_L1, 3}, {"expected_cost"_L1, 150}}));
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
