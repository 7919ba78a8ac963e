#pragma once
// A stack of routes inside one widget: the root navigator fills the window, a chat pane may hold
// one of its own. Routes are overlays drawn inside the navigator; the top route has the keyboard.
//
// Keyboard and focus, as desktop users expect:
// - a pushed route takes the focus (its first focusable widget, else the route itself); when it
//   leaves, the route below gets back the widget that had the focus before;
// - Tab and Shift+Tab cycle inside the top route, never into the routes it covers;
// - Escape (when no widget used it) closes the top route while it is dismissible: any dialog or
//   sheet, and a page that is not the first route; the mouse's back button closes pages the same
//   way. A tap on a dialog's or sheet's scrim closes it while it is dismissible.
//
// Stack changes take effect at once (routes, observers, results); only the pictures animate.
// Observers hear every change in the order it happened. UI thread only.

#include <QList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/navigation/route.h"
#include "libs/async/shared_result.h"

namespace zt {

// Hears the stack changes of the navigators it is added to. `previous` is the route that was
// (or becomes) the one below.
class NavigatorObserver {
public:
    virtual ~NavigatorObserver();
    virtual void didPush(Route* route, Route* previous);
    virtual void didPop(Route* route, Route* previous);
    virtual void didRemove(Route* route, Route* previous);
    virtual void didReplace(Route* newRoute, Route* oldRoute);
};

class Navigator : public QWidget {
    Q_OBJECT

public:
    explicit Navigator(QWidget* parent = nullptr);
    // Routes still on the stack settle with no value; observers are not told.
    ~Navigator() override;

    // The navigator that holds `context` (the nearest at or above it); null when none.
    static Navigator* of(const QWidget* context);

    void addObserver(std::shared_ptr<NavigatorObserver> observer);
    void removeObserver(const NavigatorObserver* observer);

    // Builds the route's content and puts the route on top. A null route gives a result that has
    // already settled with no value.
    async::SharedResult<QVariant> push(std::unique_ptr<Route> route);

    // Pops the top route with `result`. The first route stays: popping it is refused (false).
    bool pop(const QVariant& result = {});
    // Whether there is a route above the first one.
    bool canPop() const { return routes_.size() > 1; }
    // Pops until `keep` accepts the top route (or only the first route is left).
    void popUntil(const std::function<bool(const Route*)>& keep);

    // Takes `route` off the stack at once, without an exit animation; it settles with no value.
    void removeRoute(Route* route);
    // Puts `newRoute` in `oldRoute`'s place; the old route settles with `oldResult` (no value unless
    // given).
    async::SharedResult<QVariant> replace(Route* oldRoute, std::unique_ptr<Route> newRoute,
                                          const QVariant& oldResult = {});

    // Bottom first.
    QList<Route*> routes() const;
    Route* top() const;
    int depth() const { return static_cast<int>(routes_.size()); }

Q_SIGNALS:
    // After every change of the stack.
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class RouteHost;

    qsizetype indexOf(const Route* route) const;
    // Takes the route at `index` off the stack; the caller settles it and tells the observers.
    std::unique_ptr<Route> take(qsizetype index);
    void install(Route* route);
    void retire(std::unique_ptr<Route> route, const QVariant& result, bool animate);
    void settleVisibility();
    void focusTop(Route* formerTop);

    std::vector<std::unique_ptr<Route>> routes_;
    std::vector<std::shared_ptr<NavigatorObserver>> observers_;
};

}  // namespace zt
