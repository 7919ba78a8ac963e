// Dice notation: the parse table (every step's error and detail, including sums that would overflow
// 64 bits), the canonical form and range, the splitter, and the texts of the errors.

#include "features/dice/domain/entities/dice_notation.h"

#include <gtest/gtest.h>

#include "l10n/localizations.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using K = DiceNotationErrorKind;

// One refused text. The detail is compared as well, so a row that gives {} demands an empty one.
struct Failing {
    QString text;
    K kind;
    QString detail;
};

// Some rows hold two faults and so pin the order of the checks: "0d6+13d6" must stop at the zero
// dice although its total is also over the limit. In the last row twice 9223372036854775807 plus 2
// is 18446744073709551616, which would be 0 in 64 bits.
TEST(DiceNotation, RefusesWithTheFirstFailingStepsKindAndDetail) {
    const Failing cases[] = {
        {u""_s, K::empty, {}},
        {u"   "_s, K::empty, {}},
        {u"5"_s, K::zeroDice, {}},
        {u"+3-1"_s, K::zeroDice, {}},
        {QString(65, u'a'), K::tooLong, {}},  // length is checked before the characters
        {u"1d6+"_s + QString(61, u'1'), K::tooLong, {}},
        {u"++1d6"_s, K::malformed, u"+1d6"_s},
        {u"1d6+"_s, K::malformed, u"1d6+"_s},
        {u"-1d6"_s, K::malformed, u"-1d6"_s},
        {u"2d6-1d4"_s, K::malformed, u"-1d4"_s},
        {u"1d6x"_s, K::malformed, u"x"_s},
        {u"1d"_s, K::malformed, u"1d"_s},
        {u"1d6d6"_s, K::malformed, u"1d6d6"_s},
        {u"99999999999999999999d6"_s, K::malformed, u"99999999999999999999d6"_s},
        {u"1d6+99999999999999999999"_s, K::malformed, u"99999999999999999999"_s},
        {u"0d6"_s, K::zeroDice, {}},
        {u"0d6+13d6"_s, K::zeroDice, {}},
        {u"3d7"_s, K::unsupportedSides, u"7"_s},
        {u"1d07"_s, K::unsupportedSides, u"7"_s},
        {u"1d4+1d6+1d8+1d10+1d12"_s, K::tooManyGroups, {}},
        {u"13d6"_s, K::tooManyDice, u"13"_s},
        {u"6d6+7d8"_s, K::tooManyDice, u"13"_s},
        {u"1d20+1000"_s, K::modifierTooLarge, {}},
        {u"1d20+500+500"_s, K::modifierTooLarge, {}},
        // Sums beyond 64 bits must not wrap back into range.
        {u"1d6+9223372036854775807+9223372036854775807+2"_s, K::modifierTooLarge, {}},
        {u"1d6-9223372036854775807-9223372036854775807-2"_s, K::modifierTooLarge, {}},
        {u"9223372036854775807d6+9223372036854775807d6+2d6"_s, K::tooManyDice, u"18446744073709551616"_s},
    };
    for (const Failing& c : cases) {
        const DiceParseResult r = parseDiceNotation(c.text);
        // Leaves the test here when no error came back, since the lines below dereference it.
        ASSERT_TRUE(r.error) << c.text.toStdString();
        EXPECT_FALSE(r.spec);
        EXPECT_EQ(r.error->kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(r.error->detail, c.detail) << c.text.toStdString();
    }
}

// The last two fields are derived from the parsed spec, so each row checks the parser together
// with canonical() and range().
struct Passing {
    QString text;
    QList<DiceGroup> groups;
    int modifier;
    QString canonical;
    std::pair<int, int> range;
};

// The expected ranges follow from the groups: 6d6+6d8 has 12 dice, so it runs from 12 to 36 + 48 =
// 84. Constants fold into one modifier, 500-100 into 400, while like groups stay apart, so 1d6+1d6
// does not become 2d6.
TEST(DiceNotation, ParsesIntoGroupsInWrittenOrderWithTheSummedModifier) {
    const Passing cases[] = {
        {u"2 D 6 + 3"_s, {{2, 6}}, 3, u"2d6+3"_s, {5, 15}},
        {u"+1d6"_s, {{1, 6}}, 0, u"1d6"_s, {1, 6}},
        {u"d20"_s, {{1, 20}}, 0, u"1d20"_s, {1, 20}},
        {u"1d06"_s, {{1, 6}}, 0, u"1d6"_s, {1, 6}},
        {u"1d6-0"_s, {{1, 6}}, 0, u"1d6"_s, {1, 6}},
        {u"1d6+1d6"_s, {{1, 6}, {1, 6}}, 0, u"1d6+1d6"_s, {2, 12}},
        {u"1d4+1d6+1d8+1d10"_s, {{1, 4}, {1, 6}, {1, 8}, {1, 10}}, 0, u"1d4+1d6+1d8+1d10"_s, {4, 28}},
        {u"6d6+6d8"_s, {{6, 6}, {6, 8}}, 0, u"6d6+6d8"_s, {12, 84}},
        {u"1d20+999"_s, {{1, 20}}, 999, u"1d20+999"_s, {1000, 1019}},
        {u"1d20-999"_s, {{1, 20}}, -999, u"1d20-999"_s, {-998, -979}},
        {u"1d20+500-100"_s, {{1, 20}}, 400, u"1d20+400"_s, {401, 420}},
        {u"2d6-1"_s, {{2, 6}}, -1, u"2d6-1"_s, {1, 11}},
        {u"1d100+3"_s, {{1, 100}}, 3, u"1d100+3"_s, {4, 103}},
        {u"1d6+"_s + QString(59, u'0') + u"1"_s, {{1, 6}}, 1, u"1d6+1"_s, {2, 7}},  // 64 characters
    };
    for (const Passing& c : cases) {
        const DiceParseResult r = parseDiceNotation(c.text);
        // The message is built only when `spec` is missing, and a result without a spec carries an
        // error to read.
        ASSERT_TRUE(r.spec) << c.text.toStdString() << " " << r.error->detail.toStdString();
        EXPECT_FALSE(r.error);
        EXPECT_EQ(r.spec->groups, c.groups) << c.text.toStdString();
        EXPECT_EQ(r.spec->modifier, c.modifier) << c.text.toStdString();
        EXPECT_EQ(r.spec->canonical(), c.canonical) << c.text.toStdString();
        EXPECT_EQ(r.spec->range(), c.range) << c.text.toStdString();
    }
}

// Runs of spaces shrink to one in the label, while the letter case of the notation is kept: "1D6"
// comes back as typed.
TEST(DiceNotation, SplitsTheNotationAsTypedFromTheLabel) {
    const struct {
        QString text;
        QString notation;
        QString label;
    } cases[] = {
        {u""_s, {}, {}},
        {u"   "_s, {}, {}},
        {u"1d20 20 damage"_s, u"1d20"_s, u"20 damage"_s},  // "1d20 20" would read as 1d2020
        {u"2d6 + 3 fire"_s, u"2d6 + 3"_s, u"fire"_s},
        {u"2d6 +3 fire"_s, u"2d6 +3"_s, u"fire"_s},
        {u"  2d6+3   sneak   attack "_s, u"2d6+3"_s, u"sneak attack"_s},
        {u"abc def"_s, {}, u"abc def"_s},
        {u"1d7 hit"_s, u"1d7"_s, u"hit"_s},  // no prefix parses: the caller reports the error
        {u"1D6"_s, u"1D6"_s, {}},
    };
    for (const auto& c : cases) {
        // "2d6 + 3 fire" has three leading notation-like words, "2d6", "+" and "3", which already
        // parse together at the first try.
        const auto [notation, label] = splitRollInput(c.text);
        EXPECT_EQ(notation, c.notation) << c.text.toStdString();
        EXPECT_EQ(label, c.label) << c.text.toStdString();
    }
    // A notation that does not parse is still handed back, so parsing it again gives the caller
    // the reason, here the 7 sides.
    EXPECT_EQ(parseDiceNotation(splitRollInput(u"1d7 hit"_s).first).error->kind, K::unsupportedSides);
}

// The flag is also passed as true for errors other than the unsupported die, which shows that it
// changes nothing in their texts.
TEST(DiceNotation, ErrorTextsAddTheSupportedListOnlyWhereAsked) {
    const auto texts = lookupAppLocalizations(u"en");
    // Dereferences the error at once, so it may only be given texts that fail to parse.
    const auto text = [&](const QString& notation, bool withList) {
        return diceNotationErrorText(*texts, *parseDiceNotation(notation).error, withList);
    };
    EXPECT_EQ(text(u""_s, true), u"Pick at least one die."_s);
    EXPECT_EQ(text(u"5"_s, false), u"Pick at least one die."_s);
    EXPECT_EQ(text(u"1d6x"_s, true), u"That roll cannot be read."_s);
    // Sixty-five digits are too long, a different kind from the malformed text above, yet both
    // show the same message.
    EXPECT_EQ(text(QString(65, u'1'), false), u"That roll cannot be read."_s);
    EXPECT_EQ(text(u"1d7"_s, false), u"d7 is not a die we have."_s);
    EXPECT_EQ(text(u"1d7"_s, true), u"d7 is not a die we have. Pick d4, d6, d8, d10, d12, d20 or d100."_s);
    EXPECT_EQ(text(u"13d6"_s, true), u"Too many dice — 12 at most."_s);
    EXPECT_EQ(text(u"1d4+1d4+1d4+1d4+1d4"_s, true), u"Too many different dice — 4 at most."_s);
    EXPECT_EQ(text(u"1d4+1000"_s, true), u"Keep the modifier within 999."_s);
}

}  // namespace
}  // namespace zt
