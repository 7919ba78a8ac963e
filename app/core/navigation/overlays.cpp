/*
 * Shows dialogs and bottom sheets as routes on the navigator nearest to a widget, and closes them
 * again from inside their content. The show functions differ only in the route they build and
 * share one push helper. The closing functions look up the route that holds the widget and pop
 * only while it is on top, so a result cannot land on another route.
 */
#include "core/navigation/overlays.h"

#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/navigation/navigation_log.h"
#include "core/navigation/navigator.h"

namespace zt {

namespace {

// Without a navigator the route is destroyed unshown and the caller gets an already settled result
// with no value, so it never waits forever.
async::SharedResult<QVariant> pushOn(QWidget* context, std::unique_ptr<Route> route) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        qCWarning(lcNavigation) << "No navigator to show" << route->name() << "on";
        async::Completer<QVariant> none;
        none.complete(QVariant());
        return none.result();
    }
    return navigator->push(std::move(route));
}

}  // namespace

async::SharedResult<QVariant> showAppDialog(QWidget* context, Route::Builder builder, bool barrierDismissible,
                                            const QString& name) {
    return pushOn(context, std::make_unique<DialogRoute>(RouteSettings{name, {}}, std::move(builder),
                                                         barrierDismissible));
}

async::SharedResult<QVariant> showUndismissibleDialog(QWidget* context, Route::Builder builder,
                                                      const QString& name) {
    // Kept as a local so that `setDismissible` takes effect before the route is shown; the barrier
    // flag is switched off separately.
    auto route = std::make_unique<DialogRoute>(RouteSettings{name, {}}, std::move(builder), false);
    route->setDismissible(false);
    return pushOn(context, std::move(route));
}

async::SharedResult<QVariant> showAppBottomSheet(QWidget* context, Route::Builder builder,
                                                 BottomSheetOptions options, const QString& name) {
    return pushOn(context,
                  std::make_unique<BottomSheetRoute>(RouteSettings{name, {}}, std::move(builder), options));
}

bool closeRoute(QWidget* content, const QVariant& result) {
    Route* route = Route::of(content);
    if (!route || !route->isCurrent()) {
        return false;
    }
    return route->navigator()->pop(result);
}

// Climbs outward through nested navigators. For a widget in a pane's route, that route is checked
// first, then the root route holding the pane; one inactive route on the way gives false.
bool isMounted(const QWidget* widget) {
    if (!widget) {
        return false;
    }
    for (const QWidget* at = widget; at;) {
        const Route* route = Route::of(at);
        // Nothing further out can be inactive, so a widget outside any route also counts as
        // mounted.
        if (!route) {
            return true;
        }
        if (!route->isActive()) {
            return false;
        }
        at = route->navigator();  // a navigator inside a route lives as long as that route stays
    }
    return true;
}

void closeRouteWhenOnTop(QWidget* content, const QVariant& result) {
    Route* route = Route::of(content);
    if (!route || !route->isActive()) {
        return;
    }
    if (route->isCurrent()) {
        route->navigator()->pop(result);
        return;
    }
    Navigator* navigator = route->navigator();
    const QPointer<Route> waiting(route);
    // Shared because the connection handle exists only once `connect` returns, yet the lambda
    // needs it to disconnect itself.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(navigator, &Navigator::routesChanged, route, [waiting, result, connection] {
            // The route left some other way while waiting, so `result` is dropped.
            if (!waiting || !waiting->isActive()) {
                QObject::disconnect(*connection);
                return;
            }
            if (waiting->isCurrent()) {
                // Disconnected before the pop, because the pop itself changes the routes and could
                // call this lambda again.
                QObject::disconnect(*connection);
                waiting->navigator()->pop(result);
            }
        });
}

}  // namespace zt
