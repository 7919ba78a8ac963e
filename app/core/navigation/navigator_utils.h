#pragma once
// Helpers over the application's route stack: push a page unless the same page is already on
// top, replace every route of a name, pop only when the caller's route is on top, and ask which
// route is on top.
//
// They read one process-wide list of routes, in the order the navigators pushed them (the last
// entry is the top route), fed by every observer that `observer()` hands out; the root navigator
// carries one, and so may any inner navigator. The list follows the navigators' events for the
// life of the process; it is not cleared on sign-out. A route that is destroyed without its
// navigator telling (the navigator itself went away) simply drops out of the list.
//
//     navigator->addObserver(NavigatorUtils::observer());
//     NavigatorUtils::pushPage(this, QStringLiteral("earn_credits"), [] { return new EarnCreditsScreen; });
//
// UI thread only.

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "libs/async/shared_result.h"

class QWidget;

namespace zt {

class NavigatorUtils {
public:
    NavigatorUtils() = delete;

    // A new observer; every one of them feeds the same list.
    //  - pushed: the route is appended;
    //  - popped: its first occurrence is removed;
    //  - removed: the route is removed;
    //  - replaced: the old route is removed and the new one appended at the end, not in the old
    //    one's place.
    static std::shared_ptr<NavigatorObserver> observer();

    // The last route of the list; null when it is empty.
    static Route* topRoute();
    // The name of `topRoute`; nothing when there is no route or it is unnamed.
    static std::optional<QString> currentRouteName();
    // Whether any route of the list has that name.
    static bool isRouteInStack(const QString& name);

    // Pushes `route` on the navigator nearest to `context`, unless the top route already has the
    // same name: then it prints "NavigatorUtils: Ignored push — same route already on top: <name>"
    // and gives a result that has already settled with no value (as it does without a navigator).
    // Unnamed routes are never taken for one another.
    static async::SharedResult<QVariant> pushIfNotCurrent(QWidget* context, std::unique_ptr<Route> route);
    // `pushIfNotCurrent` with a standard page route of that name.
    static async::SharedResult<QVariant> pushPage(QWidget* context, const QString& name,
                                                  Route::Builder builder);
    // Removes every route of that name from `navigator` (and the routes above the first of them
    // there), then pushes a page of that name: shown at once when `instant`, else the standard page.
    static async::SharedResult<QVariant> pushReplacingSame(Navigator* navigator, const QString& name,
                                                           Route::Builder builder, bool instant = false);
    // From the first route of the list with that name up to the top: every route that belongs to
    // `navigator` is removed from it, top down. Routes of other navigators stay.
    static void removeRoutesByName(Navigator* navigator, const QString& name);
    // Pops the navigator nearest to `context` only when the route holding `context` is its top route.
    static void popIfCurrent(QWidget* context);

    // The list, bottom first (routes that no longer exist are left out).
    static QList<Route*> stack();
};

}  // namespace zt
