// The coin flip payload (exact sides, trimmed labels, saturating seeds), its round trip, and the
// flip command.

#include "features/coin/domain/coin_flip.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <cmath>
#include <limits>

#include "features/coin/domain/flip_command.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(CoinFlip, ReadsOnlyExactSidesAndTrimmedLabels) {
    const CoinFlip tails = *CoinFlip::tryFromJson(QJsonObject{{"side"_L1, u"tails"_s}});
    // With only a side given, the label stays unset and the seed is 0; writing leaves the label
    // out but keeps the seed.
    EXPECT_EQ(tails, (CoinFlip{CoinSide::tails, std::nullopt, 0}));
    EXPECT_EQ(tails.toJson(), (QJsonObject{{"side"_L1, u"tails"_s}, {"seed"_L1, 0}}));

    // Wrong case, a leading space, a number, no side, and two roots that are not objects: none is
    // repaired into a flip.
    for (const QJsonValue& v :
         {QJsonValue(QJsonObject{{"side"_L1, u"HEADS"_s}}), QJsonValue(QJsonObject{{"side"_L1, u" heads"_s}}),
          QJsonValue(QJsonObject{{"side"_L1, 1}}), QJsonValue(QJsonObject{{"label"_L1, u"x"_s}}),
          QJsonValue(QJsonArray{u"heads"_s}), QJsonValue(u"heads"_s)}) {
        EXPECT_FALSE(CoinFlip::tryFromJson(v));
    }
    // The side is valid here, so the flip exists and only the label varies.
    const auto label = [](const QJsonValue& v) {
        return CoinFlip::tryFromJson(QJsonObject{{"side"_L1, u"heads"_s}, {"label"_L1, v}})->label;
    };
    EXPECT_EQ(label(u"   "_s), std::nullopt);
    EXPECT_EQ(label(u"  who pays? "_s), u"who pays?"_s);
    EXPECT_EQ(label(7), std::nullopt);

    const CoinFlip labelled{CoinSide::heads, u"who pays?"_s, 12};
    EXPECT_EQ(labelled.toJson(),
              (QJsonObject{{"side"_L1, u"heads"_s}, {"label"_L1, u"who pays?"_s}, {"seed"_L1, 12}}));
    // The round trip must keep all three fields; the check after it shows that equality takes the
    // seed into account.
    EXPECT_EQ(*CoinFlip::tryFromJson(labelled.toJson()), labelled);
    EXPECT_NE(labelled, (CoinFlip{CoinSide::heads, u"who pays?"_s, 13}));
}

// Numbers come first, then texts, then other JSON kinds. 2^31 and 2^32 have no bit among the low
// 31, so they give 0. 1e300 saturates to the largest 64-bit value, whose low 31 bits are all set,
// and -1e300 to the smallest, whose low bits are all zero. Text beyond 64 bits does not saturate:
// it counts as unreadable and gives 0, as NaN and infinity do.
TEST(CoinFlip, SeedsSaturateThenKeepTheirLow31Bits) {
    const std::pair<QJsonValue, int> seeds[] = {
        {-1, 2147483647},
        {QJsonValue(qint64(1) << 31), 0},
        {QJsonValue((qint64(1) << 31) + 5), 5},
        {QJsonValue(qint64(1) << 32), 0},
        {12.9, 12},
        {1e300, 2147483647},
        {-1e300, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {u"17"_s, 17},
        {u" -1 "_s, 2147483647},
        {u"0x10"_s, 16},
        {u"-0x1"_s, 2147483647},
        {u"0x"_s, 0},
        {u"abc"_s, 0},
        {u"99999999999999999999"_s, 0},  // beyond 64 bits
        {u"9223372036854775807"_s, 2147483647},
        {true, 0},
        {QJsonValue(), 0},
        {QJsonArray{1}, 0},
    };
    for (const auto& [seed, expected] : seeds) {
        const auto flip = CoinFlip::tryFromJson(QJsonObject{{"side"_L1, u"heads"_s}, {"seed"_L1, seed}});
        // A bad seed must not cost the flip; the assertion also stops the test before an empty
        // optional is dereferenced.
        ASSERT_TRUE(flip);
        EXPECT_EQ(flip->seed, expected) << QJsonValue(seed).toVariant().toString().toStdString();
    }
}

// The word runs from the slash to the next white space, so "/flipper" and "/toss-up" are compared
// whole and fail, while "/ flip" and "/" have an empty word.
TEST(FlipCommand, IsTheCommandWordAlone) {
    const std::pair<QString, bool> texts[] = {
        {u"/flip"_s, true},
        {u"/Coin heads I win"_s, true},
        {u"  /TOSS who pays"_s, true},
        {u"\t/flip\tlabel"_s, true},
        {u"/ flip"_s, false},
        {u"/flipper"_s, false},
        {u"flip"_s, false},
        {u"/toss-up"_s, false},
        {u""_s, false},
        {u"/"_s, false},
    };
    for (const auto& [text, expected] : texts) {
        EXPECT_EQ(isFlipCommand(text), expected) << text.toStdString();
    }
}

}  // namespace
}  // namespace zt
