/*
 * Keeps one process-wide list of routes in step with navigator events and bases navigation
 * decisions on it. Observers change the list when a navigator reports a push, pop, removal or
 * replacement; readers first drop entries whose route has been destroyed. The pushing and removing
 * helpers don't edit entries for live routes themselves: they call the navigator, and its
 * notifications come back through the observer. Routes of a navigator that carries no such
 * observer therefore stay invisible to these helpers.
 */
#include "core/navigation/navigator_utils.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace zt {

namespace {

// The one route list of the process.
QList<QPointer<Route>>& routeList() {
    // Built on first use, so it does not depend on static initialization order. The entries are
    // weak: the list does not own routes, and a destroyed route leaves a null entry behind.
    static QList<QPointer<Route>> list;
    return list;
}

// Must run before entries are dereferenced, since the loops below call `name()` and `navigator()`
// without a null check.
void prune() {
    routeList().removeIf([](const QPointer<Route>& r) { return r.isNull(); });
}

// Stops at the first match, because `removeAt` shifts the later indexes; a route that is not
// listed changes nothing.
void removeFirst(Route* route) {
    auto& list = routeList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] == route) {
            list.removeAt(i);
            return;
        }
    }
}

class StackObserver final : public NavigatorObserver {
public:
    void didPush(Route* route, Route*) override { routeList().append(route); }
    void didPop(Route* route, Route*) override { removeFirst(route); }
    void didRemove(Route* route, Route*) override { removeFirst(route); }
    // Either route may be null. Replacing a with a2 in [home, a, b] gives [home, b, a2], so a2
    // then counts as the top route here.
    void didReplace(Route* newRoute, Route* oldRoute) override {
        if (oldRoute) {
            removeFirst(oldRoute);
        }
        if (newRoute) {
            routeList().append(newRoute);
        }
    }
};

async::SharedResult<QVariant> noValue() {
    async::Completer<QVariant> none;
    none.complete(QVariant());
    return none.result();
}

}  // namespace

std::shared_ptr<NavigatorObserver> NavigatorUtils::observer() {
    return std::make_shared<StackObserver>();
}

QList<Route*> NavigatorUtils::stack() {
    prune();
    QList<Route*> routes;
    for (const auto& route : routeList()) {
        routes.append(route.data());
    }
    return routes;
}

Route* NavigatorUtils::topRoute() {
    prune();
    return routeList().isEmpty() ? nullptr : routeList().constLast().data();
}

std::optional<QString> NavigatorUtils::currentRouteName() {
    Route* top = topRoute();
    // An empty name becomes nullopt, which is what keeps two unnamed routes from comparing equal
    // in `pushIfNotCurrent`.
    if (!top || top->name().isEmpty()) {
        return std::nullopt;
    }
    return top->name();
}

bool NavigatorUtils::isRouteInStack(const QString& name) {
    prune();
    for (const auto& route : routeList()) {
        if (route->name() == name) {
            return true;
        }
    }
    return false;
}

async::SharedResult<QVariant> NavigatorUtils::pushIfNotCurrent(QWidget* context,
                                                               std::unique_ptr<Route> route) {
    if (!route) {
        return noValue();
    }
    // The comparison uses the last entry of the whole list, whichever navigator it belongs to.
    // When the push is ignored, `route` is destroyed on return.
    const std::optional<QString> current = currentRouteName();
    if (current && *current == route->name()) {
        qInfo().noquote() << QStringLiteral("NavigatorUtils: Ignored push — same route already on top: ") +
                                 *current;
        return noValue();
    }
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        qWarning().noquote() << QStringLiteral("NavigatorUtils: no navigator holds the context of ") +
                                    route->name();
        return noValue();
    }
    return navigator->push(std::move(route));
}

async::SharedResult<QVariant> NavigatorUtils::pushPage(QWidget* context, const QString& name,
                                                       Route::Builder builder) {
    return pushIfNotCurrent(context,
                            std::make_unique<PageRoute>(RouteSettings{name, {}}, std::move(builder)));
}

async::SharedResult<QVariant> NavigatorUtils::pushReplacingSame(Navigator* navigator, const QString& name,
                                                                Route::Builder builder, bool instant) {
    if (!navigator) {
        return noValue();
    }
    // Has to come before the push: afterwards the new page would carry the same name and be
    // removed too.
    removeRoutesByName(navigator, name);
    std::unique_ptr<Route> route;
    if (instant) {
        route = std::make_unique<ShownAtOncePageRoute>(RouteSettings{name, {}}, std::move(builder));
    } else {
        route = std::make_unique<PageRoute>(RouteSettings{name, {}}, std::move(builder));
    }
    return navigator->push(std::move(route));
}

void NavigatorUtils::removeRoutesByName(Navigator* navigator, const QString& name) {
    if (!navigator) {
        return;
    }
    prune();
    const auto& list = routeList();
    qsizetype first = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i]->name() == name) {
            first = i;
            break;
        }
    }
    if (first < 0) {
        return;
    }
    // Collected up front because each `removeRoute` shrinks the live list through the observer,
    // which would upset a loop over it.
    QList<QPointer<Route>> doomed;
    for (qsizetype i = first; i < list.size(); ++i) {
        if (list[i]->navigator() == navigator) {
            doomed.append(list[i]);
        }
    }
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        // Checked again because an earlier removal may have destroyed this route or detached it
        // from the navigator.
        if (*it && (*it)->navigator() == navigator) {
            navigator->removeRoute(it->data());
        }
    }
}

void NavigatorUtils::popIfCurrent(QWidget* context) {
    Route* route = Route::of(context);
    Navigator* navigator = Navigator::of(context);
    // `pop` takes whatever is on top, so without the `isCurrent` check a covered page would close
    // the page above it.
    if (!route || !navigator || !route->isCurrent()) {
        return;
    }
    navigator->pop();
}

}  // namespace zt
