#pragma once
// Dialogs and bottom sheets over the screen of a widget: pushed as routes on the navigator that
// holds the widget, so they stay inside the window, under the snackbar layer.
//
//     const QVariant answer = co_await showAppDialog(this, [] { return new LinkSafetyDialog(uri); });

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariant>
#include <memory>
#include <utility>

#include "core/navigation/route.h"
#include "libs/async/shared_result.h"

class QWidget;

namespace zt {

// Without a navigator above `context` nothing is shown and the result settles with no value.
async::SharedResult<QVariant> showAppDialog(QWidget* context, Route::Builder builder,
                                            bool barrierDismissible = true, const QString& name = {});
// A dialog that only its own buttons close: neither a tap beside it, Escape nor the back action does.
async::SharedResult<QVariant> showUndismissibleDialog(QWidget* context, Route::Builder builder,
                                                      const QString& name = {});
async::SharedResult<QVariant> showAppBottomSheet(QWidget* context, Route::Builder builder,
                                                 BottomSheetOptions options = {}, const QString& name = {});

// A scroll-controlled bottom sheet with a drag handle that answers a value of its own rather than the
// route's result: `build(outcome)` makes the content, which keeps the shared `outcome` and fills it in
// before it closes. Once the sheet has gone (however it was closed) the answer is what was left there:
// a value-initialised `T` (false, none) when nothing was.
template <typename T, typename Build>
QCoro::Task<T> showOutcomeSheet(QWidget* context, QString name, Build build) {
    auto outcome = std::make_shared<T>();
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context, [build = std::move(build), outcome]() mutable -> QWidget* { return build(outcome); },
        options, name);
    co_await shown;
    T answer = *outcome;
    co_return answer;
}

// Closes the dialog or sheet that holds `content` with `result`, when it is the top route.
// Returns false when it is not (already closed, or covered by another route).
bool closeRoute(QWidget* content, const QVariant& result = {});

// Whether `widget` is still part of the screens: it exists and, when it lives in a route, that route
// (and every route holding its navigator) is still on its navigator's stack. A route that an opaque
// page covers is hidden, not gone: what it waits for goes on and its outcome is still due, so this,
// never isVisible(), tells a wait whether to carry on.
bool isMounted(const QWidget* widget);

// Closes the route that holds `content` with `result`: at once when it is the top route, else as
// soon as the routes above it have left (a page pushed over a waiting dialog). Nothing happens once
// the route has left the stack by another way.
void closeRouteWhenOnTop(QWidget* content, const QVariant& result = {});

}  // namespace zt
