#pragma once
// Product events. The desktop build has no analytics backend: events go to a sink that discards them
// unless one is installed (tests install one to see what was reported). Reporting never fails.

#include <QJsonObject>
#include <QString>
#include <functional>

#include "core/navigation/app_tab.h"

namespace zt {

class Analytics {
public:
    using Sink = std::function<void(const QString& event, const QJsonObject& parameters)>;

    Analytics() = delete;

    // "dice_rolled" with "notation".
    static void diceRolled(const QString& notation);
    // "coin_flipped" with "via" ("command" or "menu").
    static void coinFlipped(const QString& via);

    // "create_form_copied" with "kind" ("character" or "chat"): a creation form was filled from an
    // existing item.
    static void createFormCopied(const QString& kind);
    // A screen view: "screen" with "screen", the screen's name.
    static void screen(AppScreen screen);

    // Replaces the sink; an empty one discards again.
    static void setSink(Sink sink);
};

}  // namespace zt
