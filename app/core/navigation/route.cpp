/*
 * Stores what a route was made with and answers questions about its place on a navigator's stack.
 * The navigator, content and host are weak pointers, so each reads null once its object is
 * deleted. The subclasses add no behaviour here, only their kind, timings and options.
 */
#include "core/navigation/route.h"

#include <QWidget>

#include "core/navigation/navigator.h"
#include "core/navigation/route_host.h"

namespace zt {

Route::Route(Kind kind, RouteSettings settings, Builder builder, int forwardMs, int reverseMs)
    : kind_(kind),
      settings_(std::move(settings)),
      builder_(std::move(builder)),
      forwardMs_(forwardMs),
      reverseMs_(reverseMs) {}

Route::~Route() {
    // Whoever still waits hears "no value" rather than an abandoned operation.
    completer_.complete(QVariant());
}

Navigator* Route::navigator() const {
    return navigator_;
}

bool Route::isActive() const {
    return !navigator_.isNull();
}

QWidget* Route::content() const {
    return content_;
}

// Tests the pointer first, so a route that is off the stack answers false.
bool Route::isCurrent() const {
    return navigator_ && navigator_->top() == this;
}

QWidget* Route::host() const {
    return host_;
}

// Validity decides, not truth: a given QVariant(false) is valid and is kept, and the callback runs
// only when the given value is invalid.
QVariant Route::popResultOr(const QVariant& given) const {
    if (given.isValid() || !popResult_) {
        return given;
    }
    return popResult_();
}

// The nearest host wins: inside a nested navigator this is the inner route, and the search never
// goes on to the enclosing one.
Route* Route::of(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (const auto* host = qobject_cast<const RouteHost*>(w)) {
            return host->route();
        }
    }
    return nullptr;
}

PageRoute::PageRoute(RouteSettings settings, Builder builder)
    : PageRoute(std::move(settings), std::move(builder), kTransitionMs) {}

// Only the entrance time varies; the exit stays at 300 ms.
PageRoute::PageRoute(RouteSettings settings, Builder builder, int forwardMs)
    : Route(Kind::page, std::move(settings), std::move(builder), forwardMs, kTransitionMs) {}

// With 0 ms RouteHost::enter finishes in the same call, without an animation.
ShownAtOncePageRoute::ShownAtOncePageRoute(RouteSettings settings, Builder builder)
    : PageRoute(std::move(settings), std::move(builder), 0) {}

DialogRoute::DialogRoute(RouteSettings settings, Builder builder, bool barrierDismissible)
    : Route(Kind::dialog, std::move(settings), std::move(builder), kTransitionMs, kTransitionMs),
      barrierDismissible_(barrierDismissible) {}

BottomSheetRoute::BottomSheetRoute(RouteSettings settings, Builder builder, BottomSheetOptions options)
    : Route(Kind::sheet, std::move(settings), std::move(builder), kTransitionMs, kTransitionMs),
      options_(options) {}

OverlayRoute::OverlayRoute(RouteSettings settings, Builder builder, int forwardMs, int reverseMs)
    : Route(Kind::overlay, std::move(settings), std::move(builder), forwardMs, reverseMs) {}

}  // namespace zt
