/*
 * Checks the username rules through tables of typed names, UUID look-alikes and missing names.
 * Each case calls a pure function with literal text, so the tests share no state and can run in
 * any order.
 */
#include "core/utils/username_rules.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(UsernameRules, Problems) {
    // Only 40 graphemes, under the limit of 50, yet 280 code points exceed 50 × 3 = 150, so length
    // must be refused on the second count.
    QString fortyFamilies;
    for (int i = 0; i < 40; ++i) {
        // Four people joined by three joiners: one grapheme of seven code points, 280 in all.
        fortyFamilies += QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    }
    struct Case {
        QString name;
        std::optional<UsernameProblem> problem;
    };
    // The names of 51 and 50 letters sit on either side of the limit. The one with U+200B looks
    // just like "Mira" on screen.
    const Case cases[] = {
        {QStringLiteral("Mira"), std::nullopt},
        {QStringLiteral("  Mira   Lee "), std::nullopt},
        {QStringLiteral("   "), UsernameProblem::empty},
        {QString(51, QLatin1Char('a')), UsernameProblem::tooLong},
        {QString(50, QLatin1Char('a')), std::nullopt},
        {fortyFamilies, UsernameProblem::tooLong},
        {QStringLiteral("mira@home"), UsernameProblem::invalid},
        {QStringLiteral("say \"hi\""), UsernameProblem::invalid},
        {QStringLiteral("back\\slash"), UsernameProblem::invalid},
        {QStringLiteral("!!!"), UsernameProblem::invalid},
        {QString::fromUtf8("Mi\u200Bra"), UsernameProblem::invalid},
        {QStringLiteral("123E4567-E89B-12D3-A456-426614174000"), UsernameProblem::invalid},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UsernameRules::problemWith(c.name), c.problem) << c.name.toStdString();
    }
}

TEST(UsernameRules, UuidShapes) {
    EXPECT_TRUE(looksLikeUuid(QStringLiteral("  123e4567-e89b-12d3-a456-426614174000 ")));
    EXPECT_TRUE(looksLikeUuid(QStringLiteral("123E4567-E89B-12D3-A456-426614174000")));
    // Without dashes the text has 32 characters and fails on length; the next has all 36 but ends
    // in a non-hexadecimal g.
    EXPECT_FALSE(looksLikeUuid(QStringLiteral("123e4567e89b12d3a456426614174000")));
    EXPECT_FALSE(looksLikeUuid(QStringLiteral("123e4567-e89b-12d3-a456-42661417400g")));
}

TEST(UsernameRules, SanitizedNames) {
    const QString uuid = QStringLiteral("123e4567-e89b-12d3-a456-426614174000");
    EXPECT_EQ(sanitizeUsername(std::nullopt), QStringLiteral("Unknown"));
    EXPECT_EQ(sanitizeUsername(QStringLiteral("  Mira ")), QStringLiteral("Mira"));
    EXPECT_EQ(sanitizeUsername(QStringLiteral("   ")), QStringLiteral("Unknown"));
    EXPECT_EQ(sanitizeUsername(uuid), QStringLiteral("Unknown"));
    // A fallback given by the caller replaces the default "Unknown".
    EXPECT_EQ(sanitizeUsername(uuid, QString()), QString());
}

}  // namespace
}  // namespace zt
