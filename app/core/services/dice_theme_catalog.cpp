/*
 * Turns the dice service's JSON answers into catalogue and purchase values, and derives changed
 * catalogues from existing ones. Reading a catalogue tolerates missing parts by falling back to
 * the starter themes and default prices, while a purchase must carry a theme object. The deriving
 * methods copy the whole value, edit the copy and return it, so a caller has to store the result
 * for the change to take effect.
 */
#include "core/services/dice_theme_catalog.h"

#include <QJsonArray>

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Every object element read as a theme; one that fails to read is skipped.
QList<DiceThemeSpec> themesOf(const QJsonArray& list) {
    QList<DiceThemeSpec> themes;
    for (const QJsonValue& v : list) {
        if (!v.isObject()) {
            continue;
        }
        try {
            themes.append(DiceThemeSpec::fromJson(v.toObject()));
        } catch (const JsonTypeError&) {
        }
    }
    return themes;
}

int price(const QJsonObject& o, QLatin1StringView key, int fallback) {
    return wire::optCount(o, key).value_or(fallback);
}

// Checks the type first because toObject() on a missing or non-object value quietly yields an
// empty object, which the theme reader would then be handed.
DiceThemeSpec requiredTheme(const QJsonObject& o) {
    const QJsonValue theme = o.value("theme"_L1);
    if (!theme.isObject()) {
        wire::typeError("theme"_L1, "an object");
    }
    return DiceThemeSpec::fromJson(theme.toObject());
}

}  // namespace

const DiceThemeCatalog& DiceThemeCatalog::offline() {
    // Filled by position, so the values follow the struct's field order: cost 25, limit 24,
    // regenerate 25, upload 10. fromJson falls back to the same numbers; keep the two in step.
    static const DiceThemeCatalog catalog{kStarterDiceThemes, {}, 25, 24, 25, 10, {}};
    return catalog;
}

DiceThemeCatalog DiceThemeCatalog::fromJson(const QJsonObject& o) {
    DiceThemeCatalog c;
    const QJsonValue builtIn = o.value("builtin"_L1);
    // Only a missing or non-array value brings in the starters; an empty array gives no built-in
    // themes.
    c.builtIn = builtIn.isArray() ? themesOf(builtIn.toArray()) : kStarterDiceThemes;
    for (const DiceThemeSpec& t : themesOf(o.value("custom"_L1).toArray())) {
        if (t.artStatus != DiceArtStatus::pending) {
            c.custom.append(t);
        }
    }
    c.costCredits = price(o, "cost_credits"_L1, 25);
    c.maxCustom = price(o, "max_custom"_L1, 24);
    c.regenerateCostCredits = price(o, "regenerate_cost_credits"_L1, 25);
    c.uploadCostCredits = price(o, "upload_cost_credits"_L1, 10);
    for (const QJsonValue& v : o.value("sets"_L1).toArray()) {
        if (v.isObject()) {
            if (auto set = DiceSet::tryParse(v.toObject())) {
                c.sets.append(*set);
            }
        }
    }
    return c;
}

QList<DiceThemeSpec> DiceThemeCatalog::all() const {
    return builtIn + custom;
}

int DiceThemeCatalog::paintedCount() const {
    // Five own themes, two of them from sets, give 3, and isAtLimit compares that 3 with
    // maxCustom.
    return int(std::count_if(custom.begin(), custom.end(),
                             [](const DiceThemeSpec& t) { return !isDiceSetThemeId(t.id); }));
}

DiceThemeCatalog DiceThemeCatalog::withTheme(const DiceThemeSpec& theme) const {
    DiceThemeCatalog c = *this;
    auto it = std::find_if(c.custom.begin(), c.custom.end(),
                           [&](const DiceThemeSpec& t) { return t.id == theme.id; });
    if (it != c.custom.end()) {
        *it = theme;
    } else {
        c.custom.append(theme);
    }
    // Ownership is only switched on here; withoutTheme leaves the sets as they are.
    if (isDiceSetThemeId(theme.id)) {
        for (DiceSet& set : c.sets) {
            if (set.theme.id == theme.id) {
                set.owned = true;
            }
        }
    }
    return c;
}

DiceThemeCatalog DiceThemeCatalog::withoutTheme(const QString& id) const {
    DiceThemeCatalog c = *this;
    const auto sameId = [&](const DiceThemeSpec& t) { return t.id == id; };
    c.builtIn.removeIf(sameId);
    c.custom.removeIf(sameId);
    return c;
}

// An absent optional keeps the current list, whereas an empty list inside it clears that list. The
// own themes are always replaced.
DiceThemeCatalog DiceThemeCatalog::copyWith(QList<DiceThemeSpec> newCustom,
                                            std::optional<QList<DiceThemeSpec>> newBuiltIn,
                                            std::optional<QList<DiceSet>> newSets) const {
    DiceThemeCatalog c = *this;
    c.custom = std::move(newCustom);
    if (newBuiltIn) {
        c.builtIn = std::move(*newBuiltIn);
    }
    if (newSets) {
        c.sets = std::move(*newSets);
    }
    return c;
}

DiceThemePurchase DiceThemePurchase::fromJson(const QJsonObject& o) {
    return DiceThemePurchase{requiredTheme(o), wire::optInteger(o, "credits_spent"_L1).value_or(0),
                             wire::optInteger(o, "new_balance"_L1).value_or(0)};
}

DiceSetPurchase DiceSetPurchase::fromJson(const QJsonObject& o) {
    return DiceSetPurchase{requiredTheme(o), wire::optInteger(o, "credits_spent"_L1).value_or(0),
                           wire::optInteger(o, "new_balance"_L1)};
}

}  // namespace zt
