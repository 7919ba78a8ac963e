/*
 * Checks StringMemo with a counter inside the wrapped function, which tells real runs from
 * remembered answers, first when a third text exceeds a capacity of two and then for a result that
 * is itself empty.
 */
#include "core/utils/string_memo.h"

#include <gtest/gtest.h>

#include <optional>

namespace zt {
namespace {

TEST(StringMemo, DropsTheLeastRecentlyUsedText) {
    int runs = 0;
    StringMemo<int> memo(
        [&](const QString& s) {
            ++runs;
            return int(s.size());
        },
        2);
    memo.call(QStringLiteral("a"));
    memo.call(QStringLiteral("b"));
    memo.call(QStringLiteral("a"));  // a becomes the most recent
    memo.call(QStringLiteral("c"));  // b goes
    EXPECT_TRUE(memo.holds(QStringLiteral("a")));
    EXPECT_FALSE(memo.holds(QStringLiteral("b")));
    EXPECT_TRUE(memo.holds(QStringLiteral("c")));
    // One run each for a, b and c; the second call for a is answered from the memo.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(memo.size(), 2);
}

TEST(StringMemo, HoldsAbsentResultsLikeAnyOther) {
    int runs = 0;
    StringMemo<std::optional<int>> memo([&](const QString&) {
        ++runs;
        return std::optional<int>();
    });
    EXPECT_FALSE(memo.call(QStringLiteral("x")).has_value());
    EXPECT_FALSE(memo.call(QStringLiteral("x")).has_value());
    EXPECT_EQ(runs, 1);
    // No capacity was passed, so this is the default.
    EXPECT_EQ(memo.capacity(), 512);
}

}  // namespace
}  // namespace zt
