// The Farkle scoring table and the keepable positions of a throw.

#include "features/games/domain/farkle_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zt {
namespace {

TEST(FarkleRules, ScoresWholeSelectionsOrNothing) {
    const std::pair<QList<int>, std::optional<qint64>> cases[] = {
        {{1}, 100},
        {{5}, 50},
        {{1, 5}, 150},
        {{2}, std::nullopt},
        {{1, 2}, std::nullopt},
        {{0}, std::nullopt},
        {{7, 1}, std::nullopt},
        {{}, std::nullopt},
        {{1, 1, 1}, 1000},
        {{1, 1, 1, 1}, 2000},
        {{1, 1, 1, 5}, 1050},
        {{5, 5, 5, 1}, 600},
        {{5, 5, 5, 5}, 1000},
        {{1, 2, 3, 4, 5, 6}, 1500},
        {{6, 5, 4, 3, 2, 1}, 1500},
        {{1, 2, 3, 4, 5}, std::nullopt},
        {{2, 2, 3, 3, 4, 4}, 1500},
        {{1, 1, 5, 5, 2, 2}, 1500},
        {{2, 2, 2, 2, 3, 3}, std::nullopt},
        {{1, 1, 1, 1, 5, 5}, 2100},
        {{1, 1, 1, 5, 5, 5}, 1500},
        {{2, 2, 2, 2, 2, 2}, 1600},
        {{3, 3, 3, 3, 3, 3}, 2400},
        {{4, 4, 4, 4, 4, 4, 4}, 6400},  // beyond six dice the sets keep doubling
    };
    for (const auto& [faces, points] : cases) {
        EXPECT_EQ(farkleScore(faces), points)
            << ::testing::PrintToString(std::vector<int>(faces.begin(), faces.end()));
    }
    // An absurdly long list saturates instead of overflowing.
    EXPECT_EQ(farkleScore(QList<int>(200, 1)), std::numeric_limits<qint64>::max());
}

TEST(FarkleRules, KeepableHoldsEveryDieOfSomeScoringSelection) {
    const std::pair<QList<int>, QSet<int>> cases[] = {
        {{2, 3, 4, 6, 6, 2}, {}},
        {{1, 3, 3, 3, 2, 4}, {0, 1, 2, 3}},
        {{2, 3, 4, 5, 6, 1}, {0, 1, 2, 3, 4, 5}},
        {{2, 2, 3, 3, 4, 4}, {0, 1, 2, 3, 4, 5}},
        {{2, 3, 4, 6, 6, 2, 1}, {}},  // the seventh die is not looked at
        {{}, {}},
    };
    for (const auto& [faces, keepable] : cases) {
        EXPECT_EQ(farkleKeepable(faces), keepable);
    }
}

}  // namespace
}  // namespace zt
