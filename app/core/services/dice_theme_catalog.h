#pragma once
// What the dice service answers: the catalogue of built-in and own themes, prices and ready-made
// sets, and the purchases of a painted or uploaded theme or of a set. The catalogue is a value: the
// tray, the studio and the purchase controller keep the last one and replace it with `withTheme`,
// `withoutTheme` or a fresh answer, never changing one in place.
//
// `fromJson` readers are strict: a price of the wrong type, or a set that fails to read, throws
// JsonTypeError (the service turns that into its own failure). A single theme that fails to read is
// only skipped, and own themes whose artwork is still being painted are left out.

#include <QJsonObject>
#include <QList>
#include <optional>

#include "features/dice/domain/entities/dice_theme_spec.h"

namespace zt {

struct DiceThemeCatalog {
    QList<DiceThemeSpec> builtIn;
    QList<DiceThemeSpec> custom;  // the user's own, in the service's order
    int costCredits = 25;
    int maxCustom = 24;
    int regenerateCostCredits = 25;
    int uploadCostCredits = 10;
    QList<DiceSet> sets;

    // The three starters, no own themes, the default prices, no sets.
    static const DiceThemeCatalog& offline();
    static DiceThemeCatalog fromJson(const QJsonObject& json);

    // builtIn followed by custom.
    QList<DiceThemeSpec> all() const;
    // Own themes that are not ready-made sets; bought sets do not count towards the limit.
    int paintedCount() const;
    bool isAtLimit() const { return paintedCount() >= maxCustom; }
    // The own theme of that id replaced in place, or appended; a set theme marks its sets owned.
    DiceThemeCatalog withTheme(const DiceThemeSpec& theme) const;
    // The theme of that id removed from both lists.
    DiceThemeCatalog withoutTheme(const QString& id) const;
    DiceThemeCatalog copyWith(QList<DiceThemeSpec> custom,
                              std::optional<QList<DiceThemeSpec>> builtIn = std::nullopt,
                              std::optional<QList<DiceSet>> sets = std::nullopt) const;

    bool operator==(const DiceThemeCatalog&) const = default;
};

// The answer to painting or uploading a theme.
struct DiceThemePurchase {
    DiceThemeSpec theme;
    qint64 creditsSpent = 0;
    qint64 newBalance = 0;

    static DiceThemePurchase fromJson(const QJsonObject& json);
    bool operator==(const DiceThemePurchase&) const = default;
};

// The answer to buying a set; without a theme when the set was owned already.
struct DiceSetPurchase {
    std::optional<DiceThemeSpec> theme;
    qint64 creditsSpent = 0;
    std::optional<qint64> newBalance;

    static DiceSetPurchase fromJson(const QJsonObject& json);
    bool operator==(const DiceSetPurchase&) const = default;
};

}  // namespace zt
