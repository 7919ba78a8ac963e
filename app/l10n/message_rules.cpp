/*
 * Picks which text of a message fits a count or a select value. choosePlural tries the exact forms
 * first, then asks pluralCategory for the language's category, and settles for Other when the
 * message lacks that form. chooseSelect compares strings only. Nothing here keeps state. The
 * language is matched as a bare lower-case code, so a full tag such as "pt-BR" would be treated as
 * a language with no plural rule.
 */
#include "l10n/message_rules.h"

namespace zt::l10n {
namespace {

// Portuguese, Spanish, French and Italian give "many" to non-zero multiples of a million.
bool isMillions(qint64 n) {
    return n != 0 && n % 1000000 == 0;
}

}  // namespace

PluralCategory pluralCategory(QStringView language, qint64 n) {
    // Negating in unsigned arithmetic also works for the smallest qint64, where -n would overflow.
    const quint64 i = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    if (language == u"en" || language == u"de") {
        return i == 1 ? PluralCategory::One : PluralCategory::Other;
    }
    if (language == u"es" || language == u"it") {
        if (i == 1) {
            return PluralCategory::One;
        }
        return isMillions(qint64(i)) ? PluralCategory::Many : PluralCategory::Other;
    }
    if (language == u"fr" || language == u"pt") {
        if (i == 0 || i == 1) {
            return PluralCategory::One;
        }
        return isMillions(qint64(i)) ? PluralCategory::Many : PluralCategory::Other;
    }
    if (language == u"ru") {
        const quint64 mod10 = i % 10;
        const quint64 mod100 = i % 100;
        // 21 and 101 end in 1 and are One; 11 and 111 are kept out by mod100 and end up as Many.
        if (mod10 == 1 && mod100 != 11) {
            return PluralCategory::One;
        }
        // 22 is Few, but 12 to 14 and 112 to 114 are Many.
        if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) {
            return PluralCategory::Few;
        }
        return PluralCategory::Many;
    }
    return PluralCategory::Other;  // ja, ko, zh and anything else
}

PluralForm choosePlural(QStringView language, qint64 n, unsigned available) {
    const auto has = [available](unsigned form) { return (available & form) != 0; };
    if (n == 0 && has(PluralForms::Exact0)) {
        return PluralForm::Exact0;
    }
    // The signed count is tested, so -1 never takes Exact1; in English it still reaches One
    // through its category.
    if (n == 1) {
        if (has(PluralForms::Exact1)) {
            return PluralForm::Exact1;
        }
        if (has(PluralForms::One)) {
            return PluralForm::One;
        }
    }
    switch (pluralCategory(language, n)) {
        case PluralCategory::Zero:
            if (has(PluralForms::Zero)) {
                return PluralForm::Zero;
            }
            return has(PluralForms::Exact0) ? PluralForm::Exact0 : PluralForm::Other;
        case PluralCategory::One:
            return has(PluralForms::One) ? PluralForm::One : PluralForm::Other;
        case PluralCategory::Two:
            if (has(PluralForms::Two)) {
                return PluralForm::Two;
            }
            return has(PluralForms::Few) ? PluralForm::Few : PluralForm::Other;
        case PluralCategory::Few:
            return has(PluralForms::Few) ? PluralForm::Few : PluralForm::Other;
        case PluralCategory::Many:
            return has(PluralForms::Many) ? PluralForm::Many : PluralForm::Other;
        case PluralCategory::Other:
            break;
    }
    // Other is returned without a look at the mask, so a message must hold that form.
    return PluralForm::Other;
}

int chooseSelect(QStringView value, const QStringView* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (cases[i] == value) {
            return int(i);
        }
    }
    // Tried only when no case equals the whole value: "a.b.target" is cut at its last dot and
    // matches "target".
    const qsizetype dot = value.lastIndexOf(u'.');
    if (dot >= 0) {
        const QStringView tail = value.mid(dot + 1);
        for (std::size_t i = 0; i < count; ++i) {
            if (cases[i] == tail) {
                return int(i);
            }
        }
    }
    return -1;
}

}  // namespace zt::l10n
