#pragma once
// The rules every catalogue class assembles its messages by: the plural form of a count under the
// CLDR rule of the catalogue's language, and the case of a select value.

#include <QStringView>
#include <QtGlobal>
#include <array>
#include <cstddef>

namespace zt::l10n {

// CLDR plural categories.
enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The forms a plural part can hold: the exact counts 0 and 1, then one per category.
enum class PluralForm { Exact0, Exact1, Zero, One, Two, Few, Many, Other };

// Bit masks of the forms a message holds, for choosePlural.
namespace PluralForms {
inline constexpr unsigned Exact0 = 1u << 0;
inline constexpr unsigned Exact1 = 1u << 1;
inline constexpr unsigned Zero = 1u << 2;
inline constexpr unsigned One = 1u << 3;
inline constexpr unsigned Two = 1u << 4;
inline constexpr unsigned Few = 1u << 5;
inline constexpr unsigned Many = 1u << 6;
inline constexpr unsigned Other = 1u << 7;
}  // namespace PluralForms

// The CLDR category of the whole count `n` in `language` (one of the catalogue's ten codes; any
// other code counts as "other only"). Negative counts are classified by their absolute value.
PluralCategory pluralCategory(QStringView language, qint64 n);

// The form a plural part with the forms `available` takes for `n`: the exact 0 form for 0, then for
// 1 the exact 1 form or else the "one" form, then the category's form with the CLDR fall-backs
// (two → few → other, zero → exact 0 → other, any other → other).
PluralForm choosePlural(QStringView language, qint64 n, unsigned available);

// The index of the case a select value takes: the case equal to it, else the case equal to its
// part after the last ".", else -1 for "other".
int chooseSelect(QStringView value, const QStringView* cases, std::size_t count);

template <std::size_t N>
int chooseSelect(QStringView value, const std::array<QStringView, N>& cases) {
    return chooseSelect(value, cases.data(), N);
}

}  // namespace zt::l10n
