#pragma once
// Dialogs and bottom sheets over the screen of a widget: pushed as routes on the navigator that
// holds the widget, so they stay inside the window, under the snackbar layer.
//
//     const QVariant answer = co_await showAppDialog(this, [] { return new LinkSafetyDialog(uri); });

#include <QString>
#include <QVariant>

#include "core/navigation/route.h"
#include "libs/async/shared_result.h"

class QWidget;

namespace zt {

// Without a navigator above `context` nothing is shown and the result settles with no value.
async::SharedResult<QVariant> showAppDialog(QWidget* context, Route::Builder builder,
                                            bool barrierDismissible = true, const QString& name = {});
async::SharedResult<QVariant> showAppBottomSheet(QWidget* context, Route::Builder builder,
                                                 BottomSheetOptions options = {}, const QString& name = {});

// Closes the dialog or sheet that holds `content` with `result`, when it is the top route.
// Returns false when it is not (already closed, or covered by another route).
bool closeRoute(QWidget* content, const QVariant& result = {});

}  // namespace zt
