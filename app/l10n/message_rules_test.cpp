/*
 * Checks the plural and select rules in two ways. The category rules are compared with ICU's own
 * for the ten catalogue languages over a long list of counts, which catches a wrong modulo without
 * listing expected values by hand. The choice of a form and of a select case is checked against
 * tables, since exact forms and fall-backs are rules of this code and not of ICU's categories.
 */
#include "l10n/message_rules.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <QString>
#include <memory>
#include <vector>

namespace zt::l10n {
namespace {

// Gives the keyword ICU uses for the category, so that a mismatch prints as two readable words.
const char* categoryName(PluralCategory c) {
    switch (c) {
        case PluralCategory::Zero:
            return "zero";
        case PluralCategory::One:
            return "one";
        case PluralCategory::Two:
            return "two";
        case PluralCategory::Few:
            return "few";
        case PluralCategory::Many:
            return "many";
        case PluralCategory::Other:
            return "other";
    }
    return "?";
}

std::vector<qint64> countsToCheck() {
    std::vector<qint64> counts;
    // The range runs through the Russian rule's cycle of 100 twenty times, teens included.
    for (qint64 n = 0; n <= 2000; ++n) {
        counts.push_back(n);
    }
    // Larger counts sit on and around multiples of a million: 1000000 is Many in Spanish, while
    // 999999 and 1000001 are Other. 3000021 is One in Russian, as it ends in 21.
    for (qint64 n : {10000, 10001, 100000, 100011, 999999, 1000000, 1000001, 2000000, 3000021, 10000000,
                     100000000, 1000000000, 2000000000}) {
        counts.push_back(n);
    }
    return counts;
}

// The hand-written rules must give ICU's category for every count from 0 up (ICU classifies
// negative counts differently, and the catalogue never passes them).
TEST(PluralRules, MatchIcuForEveryLanguageOfTheCatalogue) {
    for (const char* language : {"de", "en", "es", "fr", "it", "ja", "ko", "pt", "ru", "zh"}) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(language), status));
        // Stops the test here, because the rules must not be used when ICU failed to load them.
        ASSERT_TRUE(U_SUCCESS(status)) << language;
        for (qint64 n : countsToCheck()) {
            // Must be a fresh string for each count: toUTF8String appends to what it is given.
            std::string icu;
            // ICU takes a double, which holds all of these counts exactly.
            rules->select(double(n)).toUTF8String(icu);
            // The right side is a std::string, so the texts are compared and not the pointers.
            // ASSERT ends the test at the first mismatch, which keeps one wrong rule from printing
            // thousands of lines.
            ASSERT_EQ(categoryName(pluralCategory(QString::fromLatin1(language), n)), icu)
                << language << " n=" << n;
        }
    }
}

// One row: the count, the mask of forms the message holds, and the form it must take.
struct PluralCase {
    const char* language;
    qint64 n;
    unsigned forms;
    PluralForm expected;
};

// Has no exact form, so 1 takes One and 0 goes to the category rule, which gives Many.
constexpr unsigned kRuForms = PluralForms::One | PluralForms::Few | PluralForms::Many | PluralForms::Other;
constexpr unsigned kEnForms = PluralForms::Exact1 | PluralForms::Other;

TEST(PluralRules, ChoosesExactFormsFirstThenTheCategory) {
    const PluralCase cases[] = {
        // English writes =1 and other: 0, 7 and 21 take other.
        {"en", 0, kEnForms, PluralForm::Other},
        {"en", 1, kEnForms, PluralForm::Exact1},
        {"en", 7, kEnForms, PluralForm::Other},
        {"en", 21, kEnForms, PluralForm::Other},
        {"en", 0, PluralForms::Exact0 | kEnForms, PluralForm::Exact0},
        // "one" means n == 1 before any rule: Japanese has no category one, yet 1 takes it.
        {"ja", 1, PluralForms::One | PluralForms::Other, PluralForm::One},
        {"ja", 21, PluralForms::One | PluralForms::Other, PluralForm::Other},
        {"ja", 0, PluralForms::Exact0 | PluralForms::Other, PluralForm::Exact0},
        // Russian, without an exact-zero form.
        {"ru", 0, kRuForms, PluralForm::Many},
        {"ru", 1, kRuForms, PluralForm::One},
        {"ru", 2, kRuForms, PluralForm::Few},
        {"ru", 4, kRuForms, PluralForm::Few},
        {"ru", 5, kRuForms, PluralForm::Many},
        {"ru", 11, kRuForms, PluralForm::Many},
        {"ru", 20, kRuForms, PluralForm::Many},
        {"ru", 21, kRuForms, PluralForm::One},
        {"ru", 22, kRuForms, PluralForm::Few},
        {"ru", 25, kRuForms, PluralForm::Many},
        {"ru", 101, kRuForms, PluralForm::One},
        {"ru", 111, kRuForms, PluralForm::Many},
        {"ru", 112, kRuForms, PluralForm::Many},
        {"ru", 0, PluralForms::Exact0 | kRuForms, PluralForm::Exact0},
        {"ru", 10, PluralForms::Exact0 | kRuForms, PluralForm::Many},
        // A category without its form falls back to other.
        {"ru", 3, PluralForms::One | PluralForms::Other, PluralForm::Other},
        // Portuguese: 0 and 1 are "one"; a million is "many", which has no form here.
        {"pt", 0, PluralForms::One | PluralForms::Other, PluralForm::One},
        {"pt", 1, PluralForms::One | PluralForms::Other, PluralForm::One},
        {"pt", 2, PluralForms::One | PluralForms::Other, PluralForm::Other},
        {"pt", 1000000, PluralForms::One | PluralForms::Other, PluralForm::Other},
        {"pt", 1000000, PluralForms::One | PluralForms::Many | PluralForms::Other, PluralForm::Many},
        {"fr", 0, PluralForms::One | PluralForms::Other, PluralForm::One},
        {"de", 0, PluralForms::One | PluralForms::Other, PluralForm::Other},
    };
    for (const PluralCase& c : cases) {
        // The language and count are printed on failure, but not the mask; rows that share both
        // are told apart by the expected form.
        EXPECT_EQ(choosePlural(QString::fromLatin1(c.language), c.n, c.forms), c.expected)
            << c.language << " n=" << c.n;
    }
}

TEST(SelectRule, ExactCaseThenPartAfterLastDotThenOther) {
    // The position in this array is the expected index in the table: 0 for "you", 1 for "target".
    static constexpr std::array<QStringView, 2> cases{u"you", u"target"};
    const struct {
        QStringView value;
        int expected;
    } table[] = {
        {u"you", 0},   {u"target", 1}, {u"Kind.you", 0}, {u"a.b.target", 1}, {u"", -1},    {u"You", -1},
        {u"you ", -1}, {u"other", -1}, {u"you.", -1},    {u"Kind.", -1},     {u".you", 0},
    };
    // Matching is exact in case and spaces, so "You" and "you " find nothing. "you." leaves
    // nothing after its dot and takes no case, though "you" stands before it.
    for (const auto& row : table) {
        EXPECT_EQ(chooseSelect(row.value, cases), row.expected) << row.value.toString().toStdString();
    }
}

}  // namespace
}  // namespace zt::l10n
