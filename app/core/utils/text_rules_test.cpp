/*
 * Pins down TextRules with texts whose code units, code points and graphemes differ in number.
 * Joiners, combining marks and hidden characters are written as escapes, since they would not show
 * in an editor.
 */
#include "core/utils/text_rules.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// Four emoji held together by three joiners: 11 code units and 7 code points, but one grapheme.
const QString kFamily = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");

TEST(TextRules, CountsGraphemes) {
    EXPECT_EQ(TextRules::count(QString()), 0);
    EXPECT_EQ(TextRules::count(kFamily), 1);
    // A letter and a combining accent are two code points in one grapheme.
    EXPECT_EQ(TextRules::count(QString::fromUtf8("e\u0301")), 1);
    EXPECT_EQ(TextRules::count(QStringLiteral("abc")), 3);
}

TEST(TextRules, TooLongByGraphemesOrByCodePoints) {
    // Exactly at the limit, so the early exit on code units answers; one more letter fails on the
    // grapheme count.
    EXPECT_FALSE(TextRules::tooLong(QString(50, QLatin1Char('a')), 50, 3));
    EXPECT_TRUE(TextRules::tooLong(QString(51, QLatin1Char('a')), 50, 3));
    // Ten graphemes carrying 151 code points (stacked combining marks).
    QString stacked;
    for (int i = 0; i < 10; ++i) {
        stacked += QLatin1Char('a');
        // The first letter carries 15 marks and the other nine carry 14: 16 + 9 * 15 = 151, one
        // above 50 * 3.
        for (int j = 0; j < (i == 0 ? 15 : 14); ++j) {
            stacked += QChar(0x0301);
        }
    }
    ASSERT_EQ(TextRules::count(stacked), 10);
    ASSERT_EQ(TextRules::codePoints(stacked), 151);
    EXPECT_TRUE(TextRules::tooLong(stacked, 50, 3));
    // Takes off one mark: still ten graphemes, now 150 code points, the limit itself.
    stacked.chop(1);
    EXPECT_FALSE(TextRules::tooLong(stacked, 50, 3));
}

TEST(TextRules, TidiesWhiteSpace) {
    EXPECT_EQ(TextRules::tidy(QStringLiteral("  a \t b\n")), QStringLiteral("a b"));
    EXPECT_EQ(TextRules::tidy(QStringLiteral("   ")), QString());
    // An ideographic space followed by a no-break space is one run and becomes one plain space.
    EXPECT_EQ(TextRules::tidy(QString::fromUtf8("a\u3000\u00A0b")), QStringLiteral("a b"));
}

TEST(TextRules, VisibleAndRefusedCharacters) {
    // The two verdicts are independent: a letter beside a hidden code point is visible and still
    // refused.
    struct Case {
        const char* text;
        bool visible;
        bool refused;
    };
    const Case cases[] = {
        {"   ", false, false},
        {"!?.,", false, false},
        {"\u2606", true, false},                      // a star is a symbol
        {"\u3164", true, true},                       // Hangul filler: a letter, but invisible
        {"\u2800", true, true},                       // blank Braille pattern
        {"a\u200Bb", true, true},                     // zero-width space
        {"a\u202Eb", true, true},                     // right-to-left override
        {"a\uE000", true, true},                      // private use
        {"a\u0007", true, true},                      // control
        {"\U0001F469\u200D\U0001F4BB", true, false},  // a joiner inside an emoji is fine
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // The streamed text tells which row failed.
        EXPECT_EQ(TextRules::hasVisible(text), c.visible) << c.text;
        EXPECT_EQ(TextRules::refused(text), c.refused) << c.text;
    }
}

}  // namespace
}  // namespace zt
