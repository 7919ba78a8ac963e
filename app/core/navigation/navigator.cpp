/*
 * Keeps the routes in an owning list, bottom first, and shows each through a RouteHost child
 * widget. Changes run in one order: alter the list, settle which hosts show, move the focus, tell
 * the observers, emit routesChanged. Where a route leaves, its result completes after all that, in
 * retire(), so code waiting for it resumes with the stack already settled. A host can outlast its
 * route's place in the list while it animates out, which is why some steps walk the child widgets
 * and not the list.
 */
#include "core/navigation/navigator.h"

#include <QApplication>
#include <QResizeEvent>
#include <optional>

#include "core/navigation/navigation_log.h"
#include "core/navigation/route_host.h"

namespace zt {

NavigatorObserver::~NavigatorObserver() = default;
// Empty and not pure, so an observer overrides only the changes it needs.
void NavigatorObserver::didPush(Route*, Route*) {}
void NavigatorObserver::didPop(Route*, Route*) {}
void NavigatorObserver::didRemove(Route*, Route*) {}
void NavigatorObserver::didReplace(Route*, Route*) {}

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
}

Navigator::~Navigator() {
    // Settle from the top down while every route still exists; awaiters resume inside complete().
    auto routes = std::move(routes_);
    // Each route is detached before its result completes, so code resumed here finds no navigator
    // on it. The local vector deletes the routes at the end of this body, before the base
    // destructor turns to the remaining child objects.
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        (*it)->navigator_ = nullptr;
        (*it)->completer_.complete(QVariant());
    }
}

// Starts at `context` itself, so a navigator is its own answer.
Navigator* Navigator::of(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) {
            return navigator;
        }
    }
    return nullptr;
}

void Navigator::addObserver(std::shared_ptr<NavigatorObserver> observer) {
    if (observer) {
        observers_.push_back(std::move(observer));
    }
}

// Drops every entry for this observer; one added twice hears each change twice until then.
void Navigator::removeObserver(const NavigatorObserver* observer) {
    std::erase_if(observers_, [observer](const auto& o) { return o.get() == observer; });
}

QList<Route*> Navigator::routes() const {
    QList<Route*> list;
    list.reserve(static_cast<qsizetype>(routes_.size()));
    for (const auto& route : routes_) {
        list.append(route.get());
    }
    return list;
}

Route* Navigator::top() const {
    return routes_.empty() ? nullptr : routes_.back().get();
}

// Compares addresses without reading `route`, so null or a route no longer on the stack gives -1.
qsizetype Navigator::indexOf(const Route* route) const {
    for (size_t i = 0; i < routes_.size(); ++i) {
        if (routes_[i].get() == route) {
            return static_cast<qsizetype>(i);
        }
    }
    return -1;
}

// Needs the route already in its slot of the list, since the builder runs here and may look at the
// stack.
void Navigator::install(Route* route) {
    route->navigator_ = this;
    QWidget* content = route->builder_ ? route->builder_() : nullptr;
    // A missing builder or a null widget becomes an empty one, so the host has content either way.
    if (!content) {
        content = new QWidget;
    }
    route->content_ = content;
    auto* host = new RouteHost(route, content, this);
    route->host_ = host;
    host->show();
    host->raise();
}

async::SharedResult<QVariant> Navigator::push(std::unique_ptr<Route> route) {
    if (!route) {
        async::Completer<QVariant> none;
        none.complete(QVariant());
        return none.result();
    }
    if (route->navigator_ || route->host_) {
        qCWarning(lcNavigation) << "A route can be pushed once only:" << route->name();
        async::Completer<QVariant> none;
        none.complete(QVariant());
        return none.result();
    }
    Route* previous = top();
    // Must come before install(), which shows the new host that later takes the focus.
    if (previous && previous->host_) {
        previous->host_->rememberFocus();
    }
    Route* pushed = route.get();
    route->setParent(this);
    routes_.push_back(std::move(route));
    install(pushed);
    // The enter callback may run after the route has been popped and deleted; the guard is null
    // then.
    const QPointer<Route> guard(pushed);
    pushed->host_->enter(pushed->forwardDurationMs(), [this, guard] {
        if (guard) {
            settleVisibility();
        }
    });
    // Settled now and again once the route has entered: until then an opaque page leaves the
    // routes below visible behind its animation.
    settleVisibility();
    if (pushed->isCurrent()) {
        pushed->host_->takeFocus();
    }
    // Loops over a copy, as the other changes do, so an observer may add or remove observers while
    // it is told; the copied pointers keep each one alive until the loop ends.
    for (const auto& observer : std::vector(observers_)) {
        observer->didPush(pushed, previous);
    }
    Q_EMIT routesChanged();
    return pushed->result();
}

std::unique_ptr<Route> Navigator::take(qsizetype index) {
    std::unique_ptr<Route> route = std::move(routes_[static_cast<size_t>(index)]);
    routes_.erase(routes_.begin() + index);
    route->navigator_ = nullptr;
    return route;
}

void Navigator::retire(std::unique_ptr<Route> route, const QVariant& result, bool animate) {
    if (RouteHost* host = route->host_) {
        host->leave(animate ? route->reverseDurationMs() : 0);
    }
    // Waiting code resumes inside complete(), so ownership is released first and the deletion
    // deferred: push(), for one, still reads the route's result after observers that may have
    // popped it.
    Route* raw = route.release();
    raw->completer_.complete(result);
    raw->deleteLater();
}

bool Navigator::pop(const QVariant& result) {
    if (routes_.size() <= 1) {
        qCDebug(lcNavigation) << "Refused to pop the first route";
        return false;
    }
    Route* formerTop = top();
    // Asked while the route's content is still whole.
    const QVariant answer = formerTop->popResultOr(result);
    // `popped` owns the route until retire(), so formerTop stays valid for the focus step and the
    // observers.
    std::unique_ptr<Route> popped = take(static_cast<qsizetype>(routes_.size()) - 1);
    Route* now = top();
    settleVisibility();
    focusTop(formerTop);
    for (const auto& observer : std::vector(observers_)) {
        observer->didPop(popped.get(), now);
    }
    Q_EMIT routesChanged();
    retire(std::move(popped), answer, true);
    return true;
}

// Without `keep` this goes down to the first route, which is never offered to `keep`.
void Navigator::popUntil(const std::function<bool(const Route*)>& keep) {
    while (canPop() && !(keep && keep(top()))) {
        pop();
    }
}

void Navigator::removeRoute(Route* route) {
    const qsizetype index = indexOf(route);
    if (index < 0) {
        return;
    }
    Route* formerTop = top();
    std::unique_ptr<Route> removed = take(index);
    // Unlike pop, this takes the first route too; nothing is below it then.
    Route* below = index > 0 ? routes_[static_cast<size_t>(index) - 1].get() : nullptr;
    settleVisibility();
    if (formerTop == route) {
        focusTop(formerTop);
    }
    for (const auto& observer : std::vector(observers_)) {
        observer->didRemove(removed.get(), below);
    }
    Q_EMIT routesChanged();
    retire(std::move(removed), QVariant(), false);
}

async::SharedResult<QVariant> Navigator::replace(Route* oldRoute, std::unique_ptr<Route> newRoute,
                                                 const QVariant& oldResult) {
    const qsizetype index = indexOf(oldRoute);
    if (index < 0 || !newRoute || newRoute->navigator_) {
        // A refusal answers with push's already settled empty result, and the new route is
        // destroyed with the argument.
        return push(nullptr);
    }
    const bool wasTop = oldRoute == top();
    std::unique_ptr<Route> old = std::move(routes_[static_cast<size_t>(index)]);
    old->navigator_ = nullptr;
    Route* fresh = newRoute.get();
    fresh->setParent(this);
    routes_[static_cast<size_t>(index)] = std::move(newRoute);
    install(fresh);
    // The new route takes the old one's place in the stacking order as well.
    if (old->host_) {
        fresh->host_->stackUnder(old->host_);
    }
    fresh->host_->enter(0, {});
    settleVisibility();
    // A route replaced underneath another must not pull the keyboard away from the top one.
    if (wasTop) {
        fresh->host_->takeFocus();
    }
    for (const auto& observer : std::vector(observers_)) {
        observer->didReplace(fresh, old.get());
    }
    Q_EMIT routesChanged();
    retire(std::move(old), oldResult, false);
    return fresh->result();
}

void Navigator::settleVisibility() {
    // From the top down everything shows until the first page that has fully entered: it covers
    // the rest, which stays built but hidden.
    bool covered = false;
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        RouteHost* host = (*it)->host_;
        if (!host) {
            continue;
        }
        host->setVisible(!covered);
        // With home, an entered settings page and a dialog, the dialog shows and covers nothing,
        // settings shows and covers, and home is hidden. While settings is still entering, home
        // shows too.
        if ((*it)->opaque() && host->entered()) {
            covered = true;
        }
    }
    // Raised bottom first, the hosts end up stacked in the order of the list.
    for (const auto& route : routes_) {
        if (route->host_) {
            route->host_->raise();
        }
    }
    // Hosts on their way out stay above the stack until they are gone; a leaving overlay stays only
    // above the routes that were there before it (what its choice opened comes over it).
    std::optional<quint64> overlayOrder;
    for (QObject* child : children()) {
        if (auto* host = qobject_cast<RouteHost*>(child); host && host->leaving()) {
            host->raise();
            if (host->framesOverlay() && (!overlayOrder || host->order() < *overlayOrder)) {
                overlayOrder = host->order();
            }
        }
    }
    // With orders 1 for home, 2 for a closing menu and 3 for a dialog its choice opened, only the
    // dialog is raised again, which gives home, menu, dialog.
    if (overlayOrder) {
        for (const auto& route : routes_) {
            if (route->host_ && route->host_->order() > *overlayOrder) {
                route->host_->raise();
            }
        }
    }
}

void Navigator::focusTop(Route* formerTop) {
    Route* now = top();
    if (!now || !now->host_) {
        return;
    }
    QWidget* focused = QApplication::focusWidget();
    // No focus at all counts as focus in the former top. Focus on a widget outside this navigator
    // is left where it is, so a change in a chat pane does not take the keyboard from the list
    // beside it.
    const bool focusWasInFormer =
        !focused || (formerTop && formerTop->host_ &&
                     (focused == formerTop->host_ || formerTop->host_->isAncestorOf(focused)));
    if (focusWasInFormer || isAncestorOf(focused)) {
        now->host_->takeFocus();
    }
}

void Navigator::resizeEvent(QResizeEvent*) {
    // Goes through the child widgets, so hosts still animating out, whose routes have left the
    // list, are resized as well.
    for (QObject* child : children()) {
        if (auto* host = qobject_cast<RouteHost*>(child)) {
            host->setGeometry(rect());
        }
    }
}

}  // namespace zt
