#include "core/navigation/overlays.h"

#include <QWidget>
#include <memory>

#include "core/navigation/navigation_log.h"
#include "core/navigation/navigator.h"

namespace zt {

namespace {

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

}  // namespace zt
