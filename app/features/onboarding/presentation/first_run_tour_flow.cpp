// Opening the first-run tour: on request, and once per account after the main screen's first frame.

#include <QPointer>

#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "features/onboarding/data/tour_service.h"
#include "features/onboarding/presentation/first_run_tour.h"
#include "libs/async/clock.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

namespace zt {

namespace {

// Still on screen: not deleted, and not inside a route that already left its navigator.
bool mounted(const QPointer<QWidget>& context) {
    if (!context) {
        return false;
    }
    const Route* route = Route::of(context);
    return !route || route->isActive();
}

}  // namespace

QCoro::Task<std::optional<TourAction>> showFirstRunTour(QWidget* context, QString via, bool withAi) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return std::nullopt;
    }
    // The root navigator: the tour covers every nested one.
    while (Navigator* outer = Navigator::of(navigator->parentWidget())) {
        navigator = outer;
    }
    // The tour's own record of how it ended, read after its route (and the tour) are gone.
    auto holder = std::make_shared<std::shared_ptr<FirstRunTour::Session>>();
    const QPointer<Navigator> host(navigator);
    auto route = std::make_unique<PageRoute>(RouteSettings{QStringLiteral("first_run_tour"), {}}, [host, via,
                                                                                                   withAi,
                                                                                                   holder] {
        auto* tour = new FirstRunTour(via, withAi, host);
        *holder = tour->session();
        QObject::connect(tour, &FirstRunTour::closeRequested, tour, [tour](std::optional<TourAction> action) {
            Route* route = Route::of(tour);
            if (!route || !route->navigator()) {
                return;
            }
            const QVariant value = action ? QVariant::fromValue(static_cast<int>(*action)) : QVariant();
            if (route->isCurrent() && route->navigator()->canPop()) {
                route->navigator()->pop(value);
            } else {
                route->navigator()->removeRoute(route);
            }
        });
        return tour;
    });
    const async::SharedResult<QVariant> closed = navigator->push(std::move(route));
    const QVariant result = co_await closed;
    const std::shared_ptr<FirstRunTour::Session> session = *holder;
    if (!session) {
        co_return std::nullopt;
    }
    if (!session->closed) {
        // Popped from outside (the back action, another screen): a skip on the page it was on.
        session->closed = true;
        Analytics::tourSkipped(session->index + 1, session->via);
        co_return std::nullopt;
    }
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    co_return static_cast<TourAction>(result.toInt());
}

QCoro::Task<std::optional<TourAction>> showFirstRunTourIfDue(QWidget* context,
                                                             std::function<QCoro::Task<>(QWidget*)> prepare,
                                                             QString uid, TourService* service, bool withAi,
                                                             async::Clock* clock) {
    if (!service) {
        co_return std::nullopt;
    }
    const QPointer<QWidget> guard(context);
    constexpr qint64 dueLimitMs = 6'000;
    const async::SharedResult<bool> pending = async::shared(service->isDue(uid));
    const std::optional<bool> answer =
        co_await async::waitAtMost(clock ? *clock : async::defaultClock(), dueLimitMs, pending);
    if (!answer.value_or(false) || !mounted(guard)) {
        co_return std::nullopt;
    }
    if (prepare) {
        co_await prepare(guard.data());
    }
    if (!mounted(guard)) {
        co_return std::nullopt;  // not shown and not completed: it stays due
    }
    const std::optional<TourAction> action =
        co_await showFirstRunTour(guard.data(), QStringLiteral("first_sign_in"), withAi);
    // Finished or skipped, the tour counts as taken.
    co_await service->complete(uid);
    co_return action;
}

}  // namespace zt
